#pragma once
// Embedded colour profiles turned into sRGB through Little CMS, so that the
// thumbnails and converted copies, which carry no profile, show the colours
// the picture was meant to have.

#include <string>
#include <string_view>

#include "imaging/Bitmap.h"

namespace zelvora {

// Converts the picture's colours from the RGB space its ICC profile
// describes to sRGB (relative colorimetric, as browsers render). Nothing is
// touched, and false given, for an empty profile, one that is sRGB already
// (every colour comes out within a step of itself), one of another colour
// model (grey, CMYK) and one that cannot be read.
bool ConvertToSrgb(Bitmap& picture, std::string_view iccProfile);

// Whether ConvertToSrgb would leave a picture with this profile as it is
// because its colours are sRGB already (no profile, or one that changes no
// colour by more than a step).
bool ProfileKeepsColours(std::string_view iccProfile);

// The primaries and white point of an RGB space, as CIE xy.
struct TRgbPrimaries {
  double RedX, RedY, GreenX, GreenY, BlueX, BlueY, WhiteX, WhiteY;
};

// An ICC profile of that space with the sRGB tone curve: what a HEIF or
// AVIF file that names its colours by code points (nclx) rather than by a
// profile means, for ConvertToSrgb. Empty when Little CMS cannot make it.
std::string ProfileOfPrimaries(const TRgbPrimaries& primaries);

}  // namespace zelvora
