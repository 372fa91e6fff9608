#pragma once
// TIFF files through libtiff. Private to src/imaging.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// The first page, in any layout and colour model libtiff's RGBA reader
// takes (strips or tiles, 1 to 16 bits, grey, palette, RGB, YCbCr, CMYK,
// CIE Lab), as stored: notes receives its Orientation tag and ICC profile.
// Alpha is laid over background. nullptr for a damaged file and for a
// picture larger than the limit or than its file can plausibly hold.
std::unique_ptr<Bitmap> DecodeTiff(std::string_view bytes, TColor background,
                                   TPictureNotes& notes);

}  // namespace zelvora::imaging_detail
