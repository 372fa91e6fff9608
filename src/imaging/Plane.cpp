#include "imaging/Plane.h"

#include <algorithm>
#include <new>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

#ifdef __SSE2__
// 16 rows of 16 bytes: afterwards v[j] holds byte j of every row.
void Transpose16(__m128i v[16]) {
  __m128i a[16], b[16];
  for (int k = 0; k < 8; ++k) {  // pairs of rows, byte by byte
    a[k] = _mm_unpacklo_epi8(v[2 * k], v[2 * k + 1]);      // bytes 0..7
    a[k + 8] = _mm_unpackhi_epi8(v[2 * k], v[2 * k + 1]);  // bytes 8..15
  }
  for (int h = 0; h < 2; ++h)  // fours of rows
    for (int k = 0; k < 4; ++k) {
      b[8 * h + 2 * k] = _mm_unpacklo_epi16(a[8 * h + 2 * k], a[8 * h + 2 * k + 1]);
      b[8 * h + 2 * k + 1] = _mm_unpackhi_epi16(a[8 * h + 2 * k], a[8 * h + 2 * k + 1]);
    }
  // b[8h + 2k] holds rows 4k..4k+3 for bytes 8h+0..3, b[8h + 2k + 1] bytes 8h+4..7.
  for (int q = 0; q < 4; ++q) {  // eights of rows, for four bytes each
    const int h = q / 2, half = q % 2;
    a[4 * q] = _mm_unpacklo_epi32(b[8 * h + half], b[8 * h + 2 + half]);
    a[4 * q + 1] = _mm_unpackhi_epi32(b[8 * h + half], b[8 * h + 2 + half]);
    a[4 * q + 2] = _mm_unpacklo_epi32(b[8 * h + 4 + half], b[8 * h + 6 + half]);
    a[4 * q + 3] = _mm_unpackhi_epi32(b[8 * h + 4 + half], b[8 * h + 6 + half]);
  }
  // a[4q + 0]: rows 0..7 of bytes 4q, 4q+1; a[4q + 1]: of bytes 4q+2, 4q+3;
  // a[4q + 2], a[4q + 3]: the same for rows 8..15.
  for (int q = 0; q < 4; ++q)
    for (int pair = 0; pair < 2; ++pair) {
      v[4 * q + 2 * pair] = _mm_unpacklo_epi64(a[4 * q + pair], a[4 * q + 2 + pair]);
      v[4 * q + 2 * pair + 1] = _mm_unpackhi_epi64(a[4 * q + pair], a[4 * q + 2 + pair]);
    }
}
#endif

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
  // Blocks of 16 x 16 turned in vector registers where the processor has
  // them, the rest one by one.
  int done = 0, doneRows = 0;
#ifdef __SSE2__
  done = width / 16 * 16;
  doneRows = height / 16 * 16;
  for (int y0 = 0; y0 < doneRows; y0 += 16)
    for (int x0 = 0; x0 < done; x0 += 16) {
      __m128i v[16];
      // Rows read bottom up for a flipped y, so that each turned row
      // comes out reversed.
      for (int i = 0; i < 16; ++i)
        v[i] = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(source.Row(turn.FlipY ? y0 + 15 - i : y0 + i) + x0));
      Transpose16(v);
      const int column = turn.FlipY ? height - 16 - y0 : y0;
      for (int j = 0; j < 16; ++j)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(target.Row(turn.FlipX ? width - 1 - (x0 + j) : x0 + j) + column),
            v[j]);
    }
#endif
  // What the blocks left: the columns right of them, and the rows below.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source.Row(y);
    const int out = turn.FlipY ? height - 1 - y : y;
    for (int x = y < doneRows ? done : 0; x < width; ++x)
      target.Row(turn.FlipX ? width - 1 - x : x)[out] = in[x];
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
