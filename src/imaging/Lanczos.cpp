#include "imaging/Lanczos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <numbers>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zelvora {
namespace {

constexpr int kLobes = 3;
constexpr int kShift = 14;  // weights are fractions of 1 << kShift
constexpr std::int32_t kOne = 1 << kShift;

double LanczosExact(double x) {
  if (x == 0) return 1;
  if (x <= -kLobes || x >= kLobes) return 0;
  const double px = std::numbers::pi * x;
  return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// The kernel at 4096 points a unit, read between them along a straight
// line: off by less than 1e-7, far under a weight's last bit, and no sines
// for each tap of each size made.
constexpr int kSteps = 4096;
double Lanczos(double x) {
  static const std::vector<double> table = [] {
    std::vector<double> t(kLobes * kSteps + 2);
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = LanczosExact(static_cast<double>(i) / kSteps);
    return t;
  }();
  const double at = std::abs(x) * kSteps;
  if (at >= kLobes * kSteps) return 0;
  const auto i = static_cast<std::size_t>(at);
  const double f = at - static_cast<double>(i);
  return table[i] + (table[i + 1] - table[i]) * f;
}

// The filter of one axis: for each target position the first source
// position and `taps` weights (zero-padded to a multiple of four, so that
// every loop runs the same count and the vector loops take whole groups),
// summing to kOne. Positions first + taps may pass the source's end only
// where the weights are zero.
struct TAxis {
  int taps = 0;
  int live = 0;  // the taps that may weigh anything, rounded up to a pair
  std::vector<int> first;
  std::vector<std::int16_t> weights;
};

TAxis AxisFilter(int sourceSize, int targetSize) {
  TAxis axis;
  const double scale = static_cast<double>(sourceSize) / targetSize;
  const double stretch = std::max(scale, 1.0);  // widen the filter when reducing
  const double support = kLobes * stretch;
  // No window of 2 x support holds more source positions than this.
  const int used = std::min(sourceSize, static_cast<int>(std::ceil(2 * support)));
  axis.taps = (used + 3) / 4 * 4;
  axis.live = (used + 1) / 2 * 2;
  axis.first.resize(static_cast<std::size_t>(targetSize));
  axis.weights.assign(static_cast<std::size_t>(targetSize) * axis.taps, 0);
  std::vector<double> w(static_cast<std::size_t>(axis.taps));
  for (int i = 0; i < targetSize; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    // Taps left of the edge fold onto it, as do those right of it.
    const int first = std::clamp(static_cast<int>(std::floor(centre - support)) + 1, 0,
                                 sourceSize - used);
    axis.first[static_cast<std::size_t>(i)] = first;
    std::fill(w.begin(), w.end(), 0.0);
    for (int j = static_cast<int>(std::floor(centre - support)) + 1; j <= centre + support; ++j) {
      const int at = std::clamp(j, 0, sourceSize - 1) - first;
      if (at >= 0 && at < used) w[static_cast<std::size_t>(at)] += Lanczos((j - centre) / stretch);
    }
    const double sum = std::accumulate(w.begin(), w.end(), 0.0);
    std::int16_t* out = &axis.weights[static_cast<std::size_t>(i) * axis.taps];
    std::int32_t total = 0;
    int largest = 0;
    for (int k = 0; k < used; ++k) {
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

// One target row's worth of the down pass: bytes [from, count) of the
// weighted sum of `taps` source rows (an even count).
void DownScalar(const std::uint8_t* const* rows, const std::int16_t* w, int taps,
                std::uint8_t* out, std::size_t from, std::size_t count) {
  for (std::size_t p = from; p < count; ++p) {
    std::int32_t sum = 0;
    for (int k = 0; k < taps; ++k) sum += w[k] * rows[k][p];
    out[p] = Clamp8(sum);
  }
}

// One target row of the across pass, from a line of source pixels that has
// kLinePad readable bytes after its end.
void AcrossScalar(const std::uint8_t* src, std::uint8_t* dst, const TAxis& axis, int width) {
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

constexpr std::size_t kLinePad = 32;

// The same sums with AVX2, two taps to a multiply-add: integer sums are
// exact, so the bytes are the scalar loops' own on every processor. Chosen
// at run time by a plain test rather than an ifunc, whose resolver runs
// before the sanitizers' runtime is up.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZELVORA_LANCZOS_AVX2 1

inline std::uint32_t WeightPair(std::int16_t a, std::int16_t b) {
  return static_cast<std::uint16_t>(a) | (std::uint32_t{static_cast<std::uint16_t>(b)} << 16);
}

[[gnu::target("avx2")]] void DownAvx2(const std::uint8_t* const* rows, const std::int16_t* w,
                                      int taps, std::uint8_t* out, std::size_t count) {
  std::size_t p = 0;
  for (; p + 16 <= count; p += 16) {
    __m256i low = _mm256_set1_epi32(kOne >> 1), high = low;
    for (int k = 0; k < taps; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + p));
      const __m256i pair = _mm256_set1_epi32(static_cast<int>(WeightPair(w[k], w[k + 1])));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), pair));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), pair));
    }
    const __m256i words = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_srai_epi32(low, kShift), _mm256_srai_epi32(high, kShift)), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + p),
                     _mm_packus_epi16(_mm256_castsi256_si128(words),
                                      _mm256_extracti128_si256(words, 1)));
  }
  DownScalar(rows, w, taps, out, p, count);
}

// The across weights laid out for AcrossAvx2: per group of four taps, the
// pairs (w0, w1) for blue, green, red and a zero pair, then (w2, w3) alike.
std::vector<std::int16_t> AcrossWeightsAvx2(const TAxis& axis) {
  std::vector<std::int16_t> laid(axis.weights.size() * 4, 0);
  for (std::size_t g = 0; g < axis.weights.size() / 4; ++g) {
    const std::int16_t* w = &axis.weights[g * 4];
    std::int16_t* out = &laid[g * 16];
    for (int half = 0; half < 2; ++half)
      for (int channel = 0; channel < 3; ++channel) {
        out[half * 8 + channel * 2] = w[half * 2];
        out[half * 8 + channel * 2 + 1] = w[half * 2 + 1];
      }
  }
  return laid;
}

[[gnu::target("avx2")]] void AcrossAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                        const TAxis& axis, const std::int16_t* laid, int width) {
  // Pixels k and k + 1 as words: blue k, blue k+1, green k, green k+1, red
  // k, red k+1, 0, 0.
  const __m256i order = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,
                                         0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
  const __m128i half = _mm_set1_epi32(kOne >> 1);
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* s = src + 3 * axis.first[static_cast<std::size_t>(x)];
    const std::int16_t* w = laid + static_cast<std::size_t>(x) * axis.taps * 4;
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < axis.taps; k += 4, s += 12, w += 16) {
      const __m256i pixels = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 6)), 1);
      sum = _mm256_add_epi32(
          sum, _mm256_madd_epi16(_mm256_shuffle_epi8(pixels, order),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w))));
    }
    __m128i bgr = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    bgr = _mm_srai_epi32(_mm_add_epi32(bgr, half), kShift);
    bgr = _mm_packus_epi16(_mm_packs_epi32(bgr, bgr), bgr);
    const std::uint32_t bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bgr));
    // Four bytes at once, the fourth overwritten by the next pixel; the
    // last pixel writes only its own three.
    std::memcpy(dst + 3 * x, &bytes, x + 1 < width ? 4 : 3);
  }
}
#endif

}  // namespace

bool ResampleLanczos(const Bitmap& source, Bitmap& target, int width, int height) {
  if (&source == &target || source.Empty() || width <= 0 || height <= 0) return false;
  try {
    const TAxis across = AxisFilter(source.Width(), width);
    const TAxis down = AxisFilter(source.Height(), height);
#ifdef ZELVORA_LANCZOS_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const std::vector<std::int16_t> laid = avx2 ? AcrossWeightsAvx2(across) : std::vector<std::int16_t>();
#endif
    // Down first, over whole rows, which vectorises well; then across the
    // one row that made.
    if (!target.Reshape(width, height)) return false;
    const std::size_t stride = source.Stride();
    std::vector<std::uint8_t> line(stride + kLinePad, 0);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(down.live));
    for (int y = 0; y < height; ++y) {
      const int first = down.first[static_cast<std::size_t>(y)];
      const std::int16_t* w = &down.weights[static_cast<std::size_t>(y) * down.taps];
      // Padding taps weigh nothing; any row will do for them.
      for (int k = 0; k < down.live; ++k)
        rows[static_cast<std::size_t>(k)] = source.Row(std::min(first + k, source.Height() - 1));
#ifdef ZELVORA_LANCZOS_AVX2
      if (avx2) {
        DownAvx2(rows.data(), w, down.live, line.data(), stride);
        AcrossAvx2(line.data(), target.Row(y), across, laid.data(), width);
        continue;
      }
#endif
      DownScalar(rows.data(), w, down.live, line.data(), 0, stride);
      AcrossScalar(line.data(), target.Row(y), across, width);
    }
    return true;
  } catch (...) {
    return false;
  }
}

namespace {

bool Chain(const Bitmap& source, Bitmap* reusable, const std::vector<TChainSize>& sizes,
           const std::function<bool(std::size_t, const Bitmap&)>& take) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::int64_t{sizes[a].Width} * sizes[a].Height >
           std::int64_t{sizes[b].Width} * sizes[b].Height;
  });
  auto fits = [&](const TChainSize& inner, const TChainSize& outer) {
    return inner.Width <= outer.Width && inner.Height <= outer.Height;
  };
  // The source is read only for the largest size when every later one
  // fits in the one before; its memory may then hold the later sizes.
  bool chained = true;
  for (std::size_t i = 1; i < order.size(); ++i)
    chained = chained && fits(sizes[order[i]], sizes[order[i - 1]]);
  Bitmap own[2];
  Bitmap* slots[2] = {&own[0], reusable != nullptr && chained ? reusable : &own[1]};
  const Bitmap* previous = nullptr;
  for (std::size_t step = 0; step < order.size(); ++step) {
    const TChainSize size = sizes[order[step]];
    const bool fromPrevious = previous != nullptr && previous->Width() >= size.Width &&
                              previous->Height() >= size.Height;
    Bitmap& next = *slots[step % 2];
    if (!ResampleLanczos(fromPrevious ? *previous : source, next, size.Width, size.Height))
      return false;
    if (!take(order[step], next)) return false;
    previous = &next;
  }
  return true;
}

}  // namespace

bool ResampleChain(const Bitmap& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take) {
  return Chain(source, nullptr, sizes, take);
}

bool ResampleChain(Bitmap&& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take) {
  return Chain(source, &source, sizes, take);
}

}  // namespace zelvora
