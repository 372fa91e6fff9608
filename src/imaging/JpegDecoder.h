#pragma once
// JPEG files through libjpeg. Private to src/imaging.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Plane.h"

namespace zelvora::imaging_detail {

// Greyscale, RGB, YCbCr, CMYK and YCCK pictures as 24-bit colour. When the
// data is damaged after the header gave a size, the result is a white
// picture of that size holding the rows decoded before the damage.
// nullptr when no header can be read or the picture is too large.
// With exif given, it receives the first EXIF block (the APP1 marker's
// bytes from "Exif\0\0" on), or stays empty when there is none. The
// picture itself comes out as stored, never turned. With icc given, it
// receives the embedded ICC profile (from its APP2 markers), or stays empty.
std::unique_ptr<Bitmap> DecodeJpeg(std::string_view bytes, std::string* exif = nullptr,
                                   std::string* icc = nullptr);

// The same into target, reusing its memory; false (target's contents
// undefined) when DecodeJpeg would give nullptr. With minLongSide > 0 the
// picture comes out at the smallest of the scales 1/8, 1/4 and 1/2 whose
// long side is at least that (or whole when none is), which is much quicker.
bool DecodeJpegInto(std::string_view bytes, Bitmap& target, std::string* exif = nullptr,
                    std::string* icc = nullptr, int minLongSide = 0);

// A YCbCr picture whose colours are sRGB (no profile, or one that changes
// nothing) as its planes, at the scale DecodeJpegInto would choose, without
// any EXIF turn. False for any other picture, and for one that is damaged
// anywhere: those take DecodeJpegInto.
bool DecodeJpegPlanes(std::string_view bytes, TYccPlanes& planes, int minLongSide = 0);

// The picture's size as stored (before any EXIF turn), from the header.
bool JpegStoredSize(std::string_view bytes, int& width, int& height);
// About the memory decoding will take (the picture, and the coefficients of
// a progressive one), from the header alone; 0 when there is no header.
std::int64_t JpegDecodingBytes(std::string_view bytes);

}  // namespace zelvora::imaging_detail
