#pragma once
// What a HEIF or AVIF file says about its primary picture's coding, read
// from its boxes without decoding: whether it is grey only, how its colour
// is subsampled, whether it is cropped, the range of its alpha. libheif 1.15
// takes grey and alpha values as they are stored, and browsers draw some
// AVIF codings wrongly.

#include <string_view>

namespace zelvora {

struct THeifLayout {
  bool Found = false;       // the primary picture's coding was found
  bool Monochrome = false;  // grey only (a luma plane, no chroma)
  bool Chroma422 = false;   // colour subsampled across only (4:2:2)
  bool Cropped = false;     // a clean-aperture (clap) crop
  // The AV1 alpha picture's values use the limited range (16 to 235), as
  // some encoders write it; it must be stretched before it is used.
  bool LimitedRangeAlpha = false;
  // The primary picture is a grid whose canvas is larger than its tiles
  // can cover: a damaged or hostile file, which would have its decoder
  // lay out a canvas of the size it claims before it decodes a tile.
  bool GridOutOfBounds = false;
};

// The layout of the primary picture (for a grid, of its first tile).
THeifLayout HeifLayoutOf(std::string_view bytes);

// True for an AVIF that browsers show as it is meant: Chromium draws 4:2:2
// blank and ignores a clean-aperture crop.
bool IsWebCompatibleAvif(std::string_view bytes);

}  // namespace zelvora
