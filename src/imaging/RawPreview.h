#pragma once
// Camera raw files through LibRaw: only the preview the camera embedded is
// shown; the raw data itself is never developed. Private to src/imaging.

#include <string>
#include <string_view>

#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// The largest embedded preview JPEG of a raw file as LibRaw chooses it,
// with the camera's orientation in notes. Empty when the file is no raw
// file LibRaw knows, is damaged, or holds no JPEG preview.
std::string ExtractRawPreview(std::string_view bytes, TPictureNotes& notes);

}  // namespace zelvora::imaging_detail
