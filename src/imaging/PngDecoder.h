#pragma once
// PNG files through libpng. Private to src/imaging.

#include <cstdint>
#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// Every colour type and depth (16-bit scaled to 8, grey and palettes as
// RGB), interlaced or not; an animated PNG gives its default picture. Alpha
// and tRNS transparency are laid over background. notes receives the eXIf
// and iCCP chunks. nullptr for a damaged or truncated file and for a
// picture larger than the limit or than its file can plausibly hold.
std::unique_ptr<Bitmap> DecodePng(std::string_view bytes, TColor background,
                                  TPictureNotes& notes);

// About the bytes decoding takes, from the header; 0 when there is none.
std::int64_t PngDecodingBytes(std::string_view bytes);

}  // namespace zelvora::imaging_detail
