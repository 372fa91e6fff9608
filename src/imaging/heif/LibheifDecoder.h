#pragma once
// DecodeHeif and HeifShownSize (imaging/HeifDecoder.h) over libheif: the
// work of the module zelvora-heif.so. Private to src/imaging/heif.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

std::unique_ptr<Bitmap> LibheifDecode(std::string_view bytes, TColor background,
                                      TPictureNotes& notes, int minLongSide);
bool LibheifShownSize(std::string_view bytes, int& width, int& height);

}  // namespace zelvora::imaging_detail
