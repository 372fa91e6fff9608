#pragma once
// HEIF files (HEIC, AVIF) through libheif, which the module zelvora-heif.so
// holds (imaging/HeifBackend.h). Private to src/imaging.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// The primary picture of the file (the one a burst or a collection is shown
// by), turned, mirrored and cropped as its properties say, 8-bit RGB with
// alpha laid over background. notes receives its ICC profile; its EXIF
// orientation is never applied again (the properties already are). nullptr
// for a damaged file, an unsupported coding, or a picture larger than the
// limit or than its file can plausibly hold.
// minLongSide > 0 lets the file's own thumbnail stand in for the picture
// (a phone's HEIC holds one): the smallest whose long side is at least that.
std::unique_ptr<Bitmap> DecodeHeif(std::string_view bytes, TColor background,
                                   TPictureNotes& notes, int minLongSide = 0);
// The primary picture's size as shown, from the file's header alone.
bool HeifShownSize(std::string_view bytes, int& width, int& height);

}  // namespace zelvora::imaging_detail
