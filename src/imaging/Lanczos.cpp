#include "imaging/Lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <numbers>

namespace zelvora {
namespace {

constexpr int kLobes = 3;
constexpr int kShift = 14;  // weights are fractions of 1 << kShift
constexpr std::int32_t kOne = 1 << kShift;

double Lanczos(double x) {
  if (x == 0) return 1;
  if (x <= -kLobes || x >= kLobes) return 0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The filter of one axis: for each target position the first source
// position and `taps` weights (zero-padded, so that every loop runs the
// same count), summing to kOne.
struct TAxis {
  int taps = 0;
  std::vector<int> first;
  std::vector<std::int16_t> weights;
};

TAxis AxisFilter(int sourceSize, int targetSize) {
  TAxis axis;
  const double scale = static_cast<double>(sourceSize) / targetSize;
  const double stretch = std::max(scale, 1.0);  // widen the filter when reducing
  const double support = kLobes * stretch;
  axis.taps = std::min(sourceSize, static_cast<int>(std::ceil(support)) * 2 + 1);
  axis.first.resize(static_cast<std::size_t>(targetSize));
  axis.weights.assign(static_cast<std::size_t>(targetSize) * axis.taps, 0);
  std::vector<double> w(static_cast<std::size_t>(axis.taps));
  for (int i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    // Taps left of the edge fold onto it, as do those right of it.
    const int first = std::clamp(static_cast<int>(std::floor(centre - support)) + 1, 0,
                                 sourceSize - axis.taps);
    axis.first[static_cast<std::size_t>(i)] = first;
    std::fill(w.begin(), w.end(), 0.0);
    for (int j = static_cast<int>(std::floor(centre - support)) + 1; j <= centre + support; ++j) {
      const int at = std::clamp(j, 0, sourceSize - 1) - first;
      if (at >= 0 && at < axis.taps) w[static_cast<std::size_t>(at)] += Lanczos((j - centre) / stretch);
    }
    const double sum = std::accumulate(w.begin(), w.end(), 0.0);
    std::int16_t* out = &axis.weights[static_cast<std::size_t>(i) * axis.taps];
    std::int32_t total = 0;
    int largest = 0;
    for (int k = 0; k < axis.taps; ++k) {
      out[k] = static_cast<std::int16_t>(std::lround(w[static_cast<std::size_t>(k)] / sum * kOne));
      total += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] = static_cast<std::int16_t>(out[largest] + (kOne - total));
  }
  return axis;
}

inline std::uint8_t Clamp8(std::int32_t sum) {
  const std::int32_t v = (sum + (kOne >> 1)) >> kShift;
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void Horizontal(const std::uint8_t* src, std::uint8_t* dst, const TAxis& axis, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* s = src + 3 * axis.first[static_cast<std::size_t>(x)];
    const std::int16_t* w = &axis.weights[static_cast<std::size_t>(x) * axis.taps];
    std::int32_t b = 0, g = 0, r = 0;
    for (int k = 0; k < axis.taps; ++k) {
      b += w[k] * s[3 * k];
      g += w[k] * s[3 * k + 1];
      r += w[k] * s[3 * k + 2];
    }
    dst[3 * x] = Clamp8(b);
    dst[3 * x + 1] = Clamp8(g);
    dst[3 * x + 2] = Clamp8(r);
  }
}

}  // namespace

bool ResampleLanczos(const Bitmap& source, Bitmap& target, int width, int height) {
  if (&source == &target || source.Empty() || width <= 0 || height <= 0) return false;
  try {
    const TAxis across = AxisFilter(source.Width(), width);
    const TAxis down = AxisFilter(source.Height(), height);
    // Down first, over whole rows, which vectorises well; then across the
    // one row that made.
    if (!target.Reshape(width, height)) return false;
    const std::size_t stride = source.Stride();
    std::vector<std::int32_t> sums(stride);
    std::vector<std::uint8_t> line(stride);
    for (int y = 0; y < height; ++y) {
      std::fill(sums.begin(), sums.end(), 0);
      const int first = down.first[static_cast<std::size_t>(y)];
      const std::int16_t* w = &down.weights[static_cast<std::size_t>(y) * down.taps];
      for (int k = 0; k < down.taps; ++k) {
        if (w[k] == 0) continue;
        const std::uint8_t* row = source.Row(first + k);
        const std::int32_t weight = w[k];
        std::int32_t* sum = sums.data();
        for (std::size_t p = 0; p < stride; ++p) sum[p] += weight * row[p];
      }
      for (std::size_t p = 0; p < stride; ++p) line[p] = Clamp8(sums[p]);
      Horizontal(line.data(), target.Row(y), across, width);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool ResampleChain(const Bitmap& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::int64_t{sizes[a].Width} * sizes[a].Height >
           std::int64_t{sizes[b].Width} * sizes[b].Height;
  });
  Bitmap previous, next;
  bool havePrevious = false;
  for (std::size_t index : order) {
    const TChainSize size = sizes[index];
    const bool fromPrevious = havePrevious && previous.Width() >= size.Width &&
                              previous.Height() >= size.Height;
    if (!ResampleLanczos(fromPrevious ? previous : source, next, size.Width, size.Height))
      return false;
    if (!take(index, next)) return false;
    std::swap(previous, next);
    havePrevious = true;
  }
  return true;
}

}  // namespace zelvora
