#pragma once
// One 8-bit channel of a picture, and a JPEG's three YCbCr channels: the
// modern copies of a JPEG are made from these without turning them into
// RGB and back.

#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

namespace zelvora {

class TPlane {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }
  std::size_t Stride() const { return static_cast<std::size_t>(width_); }

  // Resizes to width x height keeping the memory it has where that
  // suffices; the values are left for the caller to write. False (and
  // empty) when refused.
  bool Reshape(int width, int height);
  std::size_t Capacity() const { return values_.capacity(); }

  std::uint8_t* Row(int y) { return values_.data() + Stride() * static_cast<std::size_t>(y); }
  const std::uint8_t* Row(int y) const {
    return values_.data() + Stride() * static_cast<std::size_t>(y);
  }

 private:
  int width_ = 0;
  int height_ = 0;
  Bitmap::TPixels values_;
};

// Luma at the picture's size; the two chroma planes at any size that
// covers the same picture (half each way for 4:2:0).
struct TYccPlanes {
  TPlane Y, Cb, Cr;
  int Width() const { return Y.Width(); }
  int Height() const { return Y.Height(); }
  std::size_t Capacity() const { return Y.Capacity() + Cb.Capacity() + Cr.Capacity(); }
};

// Turns or mirrors the planes as ApplyOrientation turns a bitmap, so that
// a picture stored with this EXIF orientation (2..8) shows upright; other
// values leave them alone. Halved chroma stays halved, on the other axis
// when the turn swaps them. Along an axis that is mirrored, chroma that
// covers an odd number of luma samples by halves would come out shifted
// by one luma sample: PlanesTurnExactly says whether that is so, and
// TurnPlanes then refuses. False, with the planes as they were, also when
// there is no memory for a turned copy.
bool PlanesTurnExactly(const TYccPlanes& planes, int orientation);
bool TurnPlanes(TYccPlanes& planes, int orientation);

// The planes as RGB, the chroma stretched over the picture, with the JFIF
// conversion JPEG decoders use. False when the target cannot be allocated.
bool PlanesToBitmap(const TYccPlanes& planes, Bitmap& target);

}  // namespace zelvora
