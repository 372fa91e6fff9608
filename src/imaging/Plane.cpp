#include "imaging/Plane.h"

#include <algorithm>
#include <new>

namespace zelvora {

bool TPlane::Reshape(int width, int height) {
  const std::int64_t count = static_cast<std::int64_t>(width) * height;
  if (width < 0 || height < 0 || count > Bitmap::kMaxPixels * 3) return false;
  try {
    values_.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    Bitmap::TPixels().swap(values_);
    width_ = height_ = 0;
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

namespace {

// JFIF's YCbCr to RGB in 16-bit fixed point, as libjpeg's tables have it.
constexpr int kFix = 16;
constexpr int Fix(double x) { return static_cast<int>(x * (1 << kFix) + 0.5); }

std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

bool PlanesToBitmap(const TYccPlanes& planes, Bitmap& target) {
  const int width = planes.Width(), height = planes.Height();
  if (planes.Y.Empty() || planes.Cb.Empty() || planes.Cr.Empty() ||
      planes.Cb.Width() != planes.Cr.Width() || planes.Cb.Height() != planes.Cr.Height() ||
      !target.Reshape(width, height))
    return false;
  // The chroma sample nearest each pixel's centre.
  const int cw = planes.Cb.Width(), ch = planes.Cb.Height();
  std::vector<int> column(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    column[static_cast<std::size_t>(x)] =
        std::min(static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * cw) / (2 * width)), cw - 1);
  constexpr int kHalf = 1 << (kFix - 1);
  for (int y = 0; y < height; ++y) {
    const int cy = std::min(static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * ch) / (2 * height)), ch - 1);
    const std::uint8_t* luma = planes.Y.Row(y);
    const std::uint8_t* cb = planes.Cb.Row(cy);
    const std::uint8_t* cr = planes.Cr.Row(cy);
    std::uint8_t* out = target.Row(y);
    for (int x = 0; x < width; ++x) {
      const int c = column[static_cast<std::size_t>(x)];
      const int l = luma[x], b = cb[c] - 128, r = cr[c] - 128;
      out[3 * x] = Clip(l + ((Fix(1.77200) * b + kHalf) >> kFix));
      out[3 * x + 1] = Clip(l + ((-Fix(0.34414) * b - Fix(0.71414) * r + kHalf) >> kFix));
      out[3 * x + 2] = Clip(l + ((Fix(1.40200) * r + kHalf) >> kFix));
    }
  }
  return true;
}

}  // namespace zelvora
