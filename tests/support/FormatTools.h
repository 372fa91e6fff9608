#pragma once
// Pictures of today's kinds for the tests, made by the formats' own tools
// (ImageMagick, cwebp, heif-enc, avifenc) from a picture of ours, and a
// small DNG written with libtiff.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "support/TestSupport.h"

namespace zelvora::test {

// The picture as a PAM file; with alpha (one byte a pixel, row by row) as
// RGB_ALPHA.
std::string MakePam(const Bitmap& picture, const std::vector<std::uint8_t>& alpha = {});

// Runs a shell command line; "{in}" and "{out}" stand for the files. in:
// the bytes of the input (its name ends in inName's extension). The output's
// bytes, or nullopt when the command failed.
std::optional<std::string> RunTool(const TempDir& dir, const std::string& commandLine,
                                   const std::string& inName, const std::string& input,
                                   const std::string& outName);

// A PNG of the picture (and alpha), made by ImageMagick from a PAM; empty
// when that failed. Never a palette PNG: heif-enc 1.15 takes their colours
// wrongly.
std::string PngOf(const TempDir& dir, const Bitmap& picture,
                  const std::vector<std::uint8_t>& alpha = {});

// An ICC profile written by Little CMS: Display P3 (P3 primaries, D65, the
// sRGB curve), or sRGB itself.
std::string MakeIccProfile(bool displayP3);

// A DNG whose IFD0 holds picture as its JPEG preview (with the TIFF
// Orientation given) and whose one SubIFD holds a small raw CFA picture.
std::string MakeDng(const Bitmap& preview, int orientation = 1);

// Marks every grey-only AV1 sequence header in an AVIF (its alpha's) as
// limited range, as some encoders write alpha; the values stay as stored.
// dav1d's own parser finds the bit. False when no header was marked.
bool MarkAvifAlphaLimitedRange(std::string& avif);

}  // namespace zelvora::test
