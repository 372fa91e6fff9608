#pragma once
// WebP files through libwebp. Private to src/imaging.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// Lossy and lossless pictures, and the first frame of an animation as a
// browser shows it before it moves; alpha laid over background. notes
// receives the EXIF and ICC chunks. nullptr for a damaged file or one that
// cannot plausibly hold the picture its header claims.
std::unique_ptr<Bitmap> DecodeWebp(std::string_view bytes, TColor background,
                                   TPictureNotes& notes);

// width x height from the header; false when there is none.
bool WebpSize(std::string_view bytes, int& width, int& height);

}  // namespace zelvora::imaging_detail
