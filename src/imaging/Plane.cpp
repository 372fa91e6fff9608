#include "imaging/Plane.h"

#include <algorithm>
#include <new>
#include <utility>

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

// Which stored axes an orientation counts from the other end, and whether
// it swaps them.
struct TTurn {
  bool FlipX = false, FlipY = false, Swap = false;
};
TTurn TurnOf(int orientation) {
  switch (orientation) {
    case 2: return {true, false, false};
    case 3: return {true, true, false};
    case 4: return {false, true, false};
    case 5: return {false, false, true};
    case 6: return {false, true, true};
    case 7: return {true, true, true};
    case 8: return {true, false, true};
    default: return {};
  }
}

// The plane turned into target: target (x, y) is source (y, x) for a swap,
// each stored axis counted from its far end when flipped.
bool Turned(const TPlane& source, TPlane& target, TTurn turn) {
  const int width = source.Width(), height = source.Height();
  if (!target.Reshape(turn.Swap ? height : width, turn.Swap ? width : height)) return false;
  if (!turn.Swap) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* in = source.Row(turn.FlipY ? height - 1 - y : y);
      std::uint8_t* out = target.Row(y);
      if (turn.FlipX)
        std::reverse_copy(in, in + width, out);
      else
        std::copy(in, in + width, out);
    }
    return true;
  }
  // In tiles, so that the rows read and written stay in the cache.
  constexpr int kTile = 64;
  for (int y0 = 0; y0 < height; y0 += kTile)
    for (int x0 = 0; x0 < width; x0 += kTile)
      for (int x = x0; x < std::min(x0 + kTile, width); ++x) {
        std::uint8_t* out = target.Row(turn.FlipX ? width - 1 - x : x);
        for (int y = y0; y < std::min(y0 + kTile, height); ++y)
          out[turn.FlipY ? height - 1 - y : y] = source.Row(y)[x];
      }
  return true;
}

// JFIF's YCbCr to RGB in 16-bit fixed point, as libjpeg's tables have it.
constexpr int kFix = 16;
constexpr int Fix(double x) { return static_cast<int>(x * (1 << kFix) + 0.5); }

std::uint8_t Clip(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

bool PlanesTurnExactly(const TYccPlanes& planes, int orientation) {
  const TTurn turn = TurnOf(orientation);
  auto exact = [](bool flipped, int luma, int chroma) {
    return !flipped || chroma == luma || luma % 2 == 0;
  };
  return exact(turn.FlipX, planes.Y.Width(), planes.Cb.Width()) &&
         exact(turn.FlipY, planes.Y.Height(), planes.Cb.Height());
}

bool TurnPlanes(TYccPlanes& planes, int orientation) {
  const TTurn turn = TurnOf(orientation);
  if (!turn.FlipX && !turn.FlipY && !turn.Swap) return true;
  if (!PlanesTurnExactly(planes, orientation)) return false;
  try {
    TYccPlanes turned;
    if (!Turned(planes.Y, turned.Y, turn) || !Turned(planes.Cb, turned.Cb, turn) ||
        !Turned(planes.Cr, turned.Cr, turn))
      return false;
    planes = std::move(turned);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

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
