#pragma once
// Camera raw files through LibRaw: only the preview the camera embedded is
// shown; the raw data itself is never developed. Private to src/imaging.

#include <string>
#include <string_view>

#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

enum class TPreviewFormat { None, Jpeg, Rgb };

struct TRawPreview {
  TPreviewFormat Format = TPreviewFormat::None;
  // Jpeg: the JPEG file. Rgb: Width x Height pixels of 8-bit red, green, blue.
  std::string Bytes;
  int Width = 0, Height = 0;
};

// The largest embedded preview of a raw file as LibRaw chooses it, with the
// camera's orientation in notes. Format None when the file is no raw file
// LibRaw knows, is damaged, or holds no preview in a usable form.
TRawPreview ExtractRawPreview(std::string_view bytes, TPictureNotes& notes);

}  // namespace zelvora::imaging_detail
