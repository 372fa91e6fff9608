#pragma once
// What a decoder finds beside the pixels that the loader needs to show the
// picture as meant: its EXIF block, its colour profile, its orientation.
// And the one way alpha is laid over the background. Private to src/imaging.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/DecodeResult.h"

namespace zelvora::imaging_detail {

struct TPictureNotes {
  // "Exif\0\0" and a TIFF structure, as a JPEG's APP1 marker holds it;
  // empty when there is none or the orientation is already applied.
  std::string Exif;
  // The embedded ICC profile; empty when there is none.
  std::string Icc;
  // 1..8 where the format states the orientation itself (a TIFF tag, a raw
  // file's own field); 0 leaves it to Exif.
  int Orientation = 0;
};

// What went wrong in the decoder running on this thread, for the loader to
// report: the loader clears it before a decode and takes it after. The
// first note stands (a refused size is why nothing came, whatever follows).
void NoteTrouble(TDecodeResult trouble);
TDecodeResult TakeTrouble();

// A width x height bitmap with its pixels left undefined, for a decoder
// that writes every one; nullptr when the size is refused or the memory
// cannot be had.
std::unique_ptr<Bitmap> NewPicture(int width, int height);

// An EXIF block as PNG and WebP store it (a bare TIFF structure, or one
// with the "Exif\0\0" prefix some writers keep) in the APP1 form.
std::string ExifAsApp1(std::string_view block);

// Writes width pixels of 8-bit red, green, blue as blue, green, red.
void RgbRowToBgr(const std::uint8_t* rgb, std::uint8_t* bgr, int width);

// Writes width pixels of 8-bit RGBA as blue, green, red laid over the
// background, as a browser shows them on the page: mixed in the picture's
// own (gamma-coded) values. premultiplied: the colours are already
// multiplied by their alpha.
void BlendRgbaRow(const std::uint8_t* rgba, std::uint8_t* bgr, int width, TColor background,
                  bool premultiplied = false);

}  // namespace zelvora::imaging_detail
