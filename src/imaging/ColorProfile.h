#pragma once
// Embedded colour profiles turned into sRGB through Little CMS, so that the
// thumbnails and converted copies, which carry no profile, show the colours
// the picture was meant to have.

#include <string_view>

#include "imaging/Bitmap.h"

namespace zelvora {

// Converts the picture's colours from the RGB space its ICC profile
// describes to sRGB (relative colorimetric, as browsers render). Nothing is
// touched, and false given, for an empty profile, one that is sRGB already
// (every colour comes out within a step of itself), one of another colour
// model (grey, CMYK) and one that cannot be read.
bool ConvertToSrgb(Bitmap& picture, std::string_view iccProfile);

}  // namespace zelvora
