#include "imaging/Lanczos.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <numbers>
#include <type_traits>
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
// position and `taps` weights (zero-padded to a multiple of `group`, so
// that the vector loops take whole groups), summing to kOne. Positions
// first + taps may pass the source's end only where the weights are zero.
struct TAxis {
  int taps = 0;
  std::vector<int> first;
  std::vector<std::int16_t> weights;
};

// Weights w[0..used) as fractions of kOne that sum to exactly kOne.
void QuantiseWeights(const double* w, int used, std::int16_t* out) {
  const double sum = std::accumulate(w, w + used, 0.0);
  std::int32_t total = 0;
  int largest = 0;
  for (int k = 0; k < used; ++k) {
    out[k] = static_cast<std::int16_t>(std::lround(w[k] / sum * kOne));
    total += out[k];
    if (out[k] > out[largest]) largest = k;
  }
  out[largest] = static_cast<std::int16_t>(out[largest] + (kOne - total));
}

TAxis AxisFilter(int sourceSize, int targetSize, int group) {
  TAxis axis;
  const double scale = static_cast<double>(sourceSize) / targetSize;
  const double stretch = std::max(scale, 1.0);  // widen the filter when reducing
  const double support = kLobes * stretch;
  // No window of 2 x support holds more source positions than this.
  const int used = std::min(sourceSize, static_cast<int>(std::ceil(2 * support)));
  axis.taps = (used + group - 1) / group * group;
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
    QuantiseWeights(w.data(), used, &axis.weights[static_cast<std::size_t>(i) * axis.taps]);
  }
  return axis;
}

// The filter of one axis of a chroma plane, made to give what the copies
// made through RGB have: there the chroma is first stretched to the luma's
// size as decoders do (each sample 3/4 its nearer and 1/4 its farther
// chroma sample; not at all when the decoder gave it whole), resampled at
// the luma's size, and averaged two by two by the encoder. The three
// steps are one linear filter, applied here at the chroma's own size:
// chromaSource samples that cover lumaSource luma ones, to the chroma of
// lumaTarget luma samples (half of it, rounded up).
TAxis ChromaAxisFilter(int chromaSource, int lumaSource, int lumaTarget, bool averaged, int group) {
  const int chromaTarget = (lumaTarget + 1) / 2;
  const double scale = static_cast<double>(lumaSource) / lumaTarget;
  const double stretch = std::max(scale, 1.0);
  const double support = kLobes * stretch;
  const bool halved = chromaSource < lumaSource;
  const bool byHalves = 2 * chromaSource == lumaSource || 2 * chromaSource == lumaSource + 1;
  // A plane we averaged ourselves stands for a sharper one, which the
  // copies through RGB keep whole from one size to the next: the average
  // of a decoder's stretch is [1 6 1] / 8 of the samples, and
  // [1 -12 86 -12 1] / 64 undoes most of that before the stretch.
  static constexpr double kUndo[] = {1 / 64.0, -12 / 64.0, 86 / 64.0, -12 / 64.0, 1 / 64.0};
  const bool undo = averaged && halved && byHalves;

  // Weights over a range of positions, zero outside what was added to.
  struct TWeights {
    std::vector<double> w;
    int low = 0, high = -1;
    explicit TWeights(int size) : w(static_cast<std::size_t>(size), 0.0) {}
    void Add(int at, double weight) {
      if (high < low) low = high = at;
      low = std::min(low, at);
      high = std::max(high, at);
      w[static_cast<std::size_t>(at)] += weight;
    }
    double Take(int at) {
      const double v = w[static_cast<std::size_t>(at)];
      w[static_cast<std::size_t>(at)] = 0;
      return v;
    }
  };
  TWeights luma(lumaSource), chroma(chromaSource), sharpened(chromaSource);
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(chromaTarget));
  std::vector<int> lows(static_cast<std::size_t>(chromaTarget));
  int used = 1;
  for (int i = 0; i < chromaTarget; ++i) {
    // The two luma-size samples the encoder averages, over the luma-size
    // chroma the decoder stretched,
    luma.high = -1;
    for (const int target : {2 * i, std::min(2 * i + 1, lumaTarget - 1)}) {
      const double centre = (target + 0.5) * scale - 0.5;
      for (int j = static_cast<int>(std::floor(centre - support)) + 1; j <= centre + support; ++j)
        luma.Add(std::clamp(j, 0, lumaSource - 1), 0.5 * Lanczos((j - centre) / stretch));
    }
    // over the chroma samples each of those was stretched from,
    chroma.high = -1;
    for (int j = luma.low; j <= luma.high; ++j) {
      const double weight = luma.Take(j);
      if (!halved) {
        chroma.Add(j, weight);
        continue;
      }
      const int k = std::min(static_cast<int>(std::int64_t{j} * chromaSource / lumaSource),
                             chromaSource - 1);
      if (!byHalves) {
        chroma.Add(k, weight);  // any other ratio: the nearest sample
        continue;
      }
      chroma.Add(k, 0.75 * weight);
      chroma.Add(std::clamp(j % 2 == 0 ? k - 1 : k + 1, 0, chromaSource - 1), 0.25 * weight);
    }
    // sharpened first where we averaged them.
    TWeights* result = &chroma;
    if (undo) {
      sharpened.high = -1;
      for (int k = chroma.low; k <= chroma.high; ++k) {
        const double weight = chroma.Take(k);
        for (int d = -2; d <= 2; ++d)
          sharpened.Add(std::clamp(k + d, 0, chromaSource - 1), weight * kUndo[d + 2]);
      }
      result = &sharpened;
    }
    lows[static_cast<std::size_t>(i)] = result->low;
    std::vector<double>& row = rows[static_cast<std::size_t>(i)];
    for (int k = result->low; k <= result->high; ++k) row.push_back(result->Take(k));
    used = std::max(used, result->high - result->low + 1);
  }
  TAxis axis;
  axis.taps = (used + group - 1) / group * group;
  axis.first.resize(static_cast<std::size_t>(chromaTarget));
  axis.weights.assign(static_cast<std::size_t>(chromaTarget) * axis.taps, 0);
  std::vector<double> shifted(static_cast<std::size_t>(used));
  for (int i = 0; i < chromaTarget; ++i) {
    const std::vector<double>& row = rows[static_cast<std::size_t>(i)];
    const int first = std::min(lows[static_cast<std::size_t>(i)], chromaSource - used);
    axis.first[static_cast<std::size_t>(i)] = first;
    std::fill(shifted.begin(), shifted.end(), 0.0);
    std::copy(row.begin(), row.end(), shifted.begin() + (lows[static_cast<std::size_t>(i)] - first));
    QuantiseWeights(shifted.data(), used, &axis.weights[static_cast<std::size_t>(i) * axis.taps]);
  }
  return axis;
}

// A filter is the same for every picture of one size, and a run's
// pictures mostly share a few sizes: each thread keeps the filters it made
// last. key says which filter (the arguments of the function that makes it).
template <typename TMake>
std::shared_ptr<const TAxis> CachedAxis(const std::array<int, 4>& key, TMake make) {
  struct TEntry {
    std::array<int, 4> Key;
    std::shared_ptr<const TAxis> Axis;
  };
  constexpr std::size_t kKept = 32;
  thread_local std::vector<TEntry> kept;  // the latest used last
  for (std::size_t i = kept.size(); i-- > 0;)
    if (kept[i].Key == key) {
      std::rotate(kept.begin() + static_cast<std::ptrdiff_t>(i),
                  kept.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.end());
      return kept.back().Axis;
    }
  auto axis = std::make_shared<const TAxis>(make());
  if (kept.size() == kKept) kept.erase(kept.begin());
  kept.push_back({key, axis});
  return axis;
}

std::shared_ptr<const TAxis> LanczosAxis(int sourceSize, int targetSize) {
  return CachedAxis({0, sourceSize, targetSize, 0},
                    [&] { return AxisFilter(sourceSize, targetSize, 1); });
}

std::shared_ptr<const TAxis> ChromaAxis(int chromaSource, int lumaSource, int lumaTarget,
                                        bool averaged) {
  return CachedAxis({chromaSource, lumaSource, lumaTarget, averaged ? 2 : 1}, [&] {
    return ChromaAxisFilter(chromaSource, lumaSource, lumaTarget, averaged, 1);
  });
}

// Both passes keep their sums in 16 bits, which one vector instruction
// multiplies sixteen at a time: each product is the rounded high half of
// (value x weight) (HighHalf), and no sum can overflow, the positive part
// of a filter's weights never reaching 1.3. Source bytes enter the down
// pass as byte << 7; between the passes a value is kept in 1/64 of a level,
// clipped to 0..255 as the bytes it stands for would be; the across pass
// sums in 1/32 of a level. The rounding this adds stays far under a level.
constexpr int kSourceShift = 7;
constexpr int kMiddleShift = kSourceShift + kShift - 15;
constexpr std::int16_t kMiddleMax = 255 << kMiddleShift;
constexpr int kAcrossShift = kMiddleShift + kShift - 15;

inline std::int16_t HighHalf(std::int16_t value, std::int16_t weight) {
  return static_cast<std::int16_t>((std::int32_t{value} * weight + (1 << 14)) >> 15);
}

inline std::int16_t AcrossValue(std::int16_t sum) {
  return std::clamp<std::int16_t>(
      static_cast<std::int16_t>((sum + (1 << (kAcrossShift - 1))) >> kAcrossShift), 0, 255);
}

void WidenScalar(const std::uint8_t* row, std::size_t count, std::size_t from, std::int16_t* out) {
  for (std::size_t p = from; p < count; ++p)
    out[p] = static_cast<std::int16_t>(row[p] << kSourceShift);
}

// One target row of the down pass: `count` values, each the weighted sum
// of `taps` source rows.
void DownScalar(const std::int16_t* const* rows, const std::int16_t* w, int taps,
                std::int16_t* out, std::size_t count) {
  for (std::size_t p = 0; p < count; ++p) {
    std::int16_t sum = 0;
    for (int k = 0; k < taps; ++k) sum = static_cast<std::int16_t>(sum + HighHalf(rows[k][p], w[k]));
    out[p] = std::clamp<std::int16_t>(sum, 0, kMiddleMax);
  }
}

// One target row of the across pass, from one row of the down pass, for
// pixels of C channels.
template <int C>
void AcrossScalar(const std::int16_t* line, std::uint8_t* dst, const TAxis& axis, int width) {
  for (int x = 0; x < width; ++x) {
    const std::int16_t* w = &axis.weights[static_cast<std::size_t>(x) * axis.taps];
    const std::int16_t* s = line + C * static_cast<std::size_t>(axis.first[static_cast<std::size_t>(x)]);
    for (int c = 0; c < C; ++c) {
      std::int16_t sum = 0;
      for (int k = 0; k < axis.taps; ++k)
        sum = static_cast<std::int16_t>(sum + HighHalf(s[C * k + c], w[k]));
      dst[C * x + c] = static_cast<std::uint8_t>(AcrossValue(sum));
    }
  }
}

// Rows of the down pass, as many as a vector has lanes, are turned on
// their side so that the across pass, too, sums whole vectors.
constexpr int kStrip = 16;

// The same sums with AVX2, sixteen rows at a time: the bytes are the plain
// loops' own on every processor. Chosen at run time by a plain test rather
// than an ifunc, whose resolver runs before the sanitizers' runtime is up.
#if defined(__x86_64__) && defined(__GNUC__)
#define ZELVORA_LANCZOS_AVX2 1

[[gnu::target("avx2")]] inline __m256i Load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
[[gnu::target("avx2")]] inline void Store256(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

[[gnu::target("avx2")]] void WidenAvx2(const std::uint8_t* row, std::size_t count,
                                       std::int16_t* out) {
  std::size_t p = 0;
  for (; p + 16 <= count; p += 16)
    Store256(out + p, _mm256_slli_epi16(
                          _mm256_cvtepu8_epi16(_mm_loadu_si128(
                              reinterpret_cast<const __m128i*>(row + p))),
                          kSourceShift));
  WidenScalar(row, count, p, out);
}

// count is a multiple of 16. Four vectors at a time, so that each weight
// and row is fetched once for 64 values.
[[gnu::target("avx2")]] void DownAvx2(const std::int16_t* const* rows, const std::int16_t* w,
                                      int taps, std::int16_t* out, std::size_t count) {
  const __m256i top = _mm256_set1_epi16(kMiddleMax);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t p = 0;
  for (; p + 64 <= count; p += 64) {
    __m256i sum[4] = {zero, zero, zero, zero};
    for (int k = 0; k < taps; ++k) {
      const __m256i weight = _mm256_set1_epi16(w[k]);
      const std::int16_t* row = rows[k] + p;
      for (int v = 0; v < 4; ++v)
        sum[v] = _mm256_add_epi16(sum[v], _mm256_mulhrs_epi16(Load256(row + 16 * v), weight));
    }
    for (int v = 0; v < 4; ++v)
      Store256(out + p + 16 * v, _mm256_min_epi16(_mm256_max_epi16(sum[v], zero), top));
  }
  for (; p < count; p += 16) {
    __m256i sum = zero;
    for (int k = 0; k < taps; ++k)
      sum = _mm256_add_epi16(sum, _mm256_mulhrs_epi16(Load256(rows[k] + p), _mm256_set1_epi16(w[k])));
    Store256(out + p, _mm256_min_epi16(_mm256_max_epi16(sum, zero), top));
  }
}

// 8 x 8 values: out[j][i] = in[i][j].
[[gnu::target("avx2")]] inline void Transpose8(__m128i v[8]) {
  __m128i a[8], b[8];
  for (int i = 0; i < 4; ++i) {
    a[2 * i] = _mm_unpacklo_epi16(v[2 * i], v[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi16(v[2 * i], v[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i)
    for (int h = 0; h < 2; ++h) {
      b[4 * i + h] = _mm_unpacklo_epi32(a[4 * i + h], a[4 * i + h + 2]);
      b[4 * i + h + 2] = _mm_unpackhi_epi32(a[4 * i + h], a[4 * i + h + 2]);
    }
  // b[0]: columns 0, 1 of rows 0-3; b[2]: 2, 3; b[1]: 4, 5; b[3]: 6, 7; b[4..7] rows 4-7.
  const int order[4] = {0, 2, 1, 3};
  for (int q = 0; q < 4; ++q) {
    v[2 * q] = _mm_unpacklo_epi64(b[order[q]], b[order[q] + 4]);
    v[2 * q + 1] = _mm_unpackhi_epi64(b[order[q]], b[order[q] + 4]);
  }
}

// Sixteen rows of `count` values (a multiple of 8) on their side: value p
// of row i goes to side[16 p + i].
[[gnu::target("avx2")]] void ToSide(const std::int16_t* rows, std::size_t stride, std::size_t count,
                                    std::int16_t* side) {
  for (std::size_t p = 0; p < count; p += 8)
    for (std::size_t half = 0; half < 2; ++half) {
      __m128i v[8];
      for (std::size_t i = 0; i < 8; ++i)
        v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + (8 * half + i) * stride + p));
      Transpose8(v);
      for (std::size_t j = 0; j < 8; ++j)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(side + 16 * (p + j) + 8 * half), v[j]);
    }
}

// The across pass over a strip on its side: target value C x + c of each
// row from the source values C (first + k) + c.
template <int C>
[[gnu::target("avx2")]] void AcrossAvx2(const std::int16_t* side, const TAxis& axis, int width,
                                        std::int16_t* out) {
  const __m256i half = _mm256_set1_epi16(1 << (kAcrossShift - 1));
  const __m256i top = _mm256_set1_epi16(255);
  constexpr std::size_t kPixel = 16 * C;
  for (int x = 0; x < width; ++x) {
    const std::int16_t* w = &axis.weights[static_cast<std::size_t>(x) * axis.taps];
    const std::int16_t* s = side + kPixel * static_cast<std::size_t>(axis.first[static_cast<std::size_t>(x)]);
    __m256i sums[C];
    for (int c = 0; c < C; ++c) sums[c] = _mm256_setzero_si256();
    for (int k = 0; k < axis.taps; ++k, s += kPixel) {
      const __m256i weight = _mm256_set1_epi16(w[k]);
      for (int c = 0; c < C; ++c)
        sums[c] = _mm256_add_epi16(sums[c], _mm256_mulhrs_epi16(Load256(s + 16 * c), weight));
    }
    std::int16_t* o = out + kPixel * static_cast<std::size_t>(x);
    for (int c = 0; c < C; ++c)
      Store256(o + 16 * c,
               _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(_mm256_add_epi16(sums[c], half),
                                                                   kAcrossShift),
                                                 _mm256_setzero_si256()),
                                top));
  }
}

// The across pass's strip back on its feet, as bytes, into `rows` target
// rows from y on.
template <typename TImage>
[[gnu::target("avx2")]] void FromSide(const std::int16_t* side, std::size_t count, TImage& target,
                                      int y, int rows) {
  std::size_t p = 0;
  for (; p + 8 <= count; p += 8)
    for (int half = 0; half < 2 && 8 * half < rows; ++half) {
      __m128i v[8];
      for (std::size_t j = 0; j < 8; ++j)
        v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(side + 16 * (p + j) + 8 * half));
      Transpose8(v);
      for (int i = 0; i < 8 && 8 * half + i < rows; ++i)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target.Row(y + 8 * half + i) + p),
                         _mm_packus_epi16(v[i], v[i]));
    }
  for (; p < count; ++p)
    for (int i = 0; i < rows; ++i)
      target.Row(y + i)[p] = static_cast<std::uint8_t>(side[16 * p + static_cast<std::size_t>(i)]);
}
#endif

// The source rows a target row of the down pass reads, as 16-bit values,
// each widened once: the rows wanted only move down, so `taps` slots
// suffice.
template <typename TImage>
class TRowRing {
 public:
  TRowRing(const TImage& source, std::size_t length, int taps, bool vectors)
      : source_(source), length_(length), vectors_(vectors),
        values_(static_cast<std::size_t>(taps) * length, 0),
        held_(static_cast<std::size_t>(taps), -1) {}

  const std::int16_t* Row(int y) {
    const std::size_t slot = static_cast<std::size_t>(y) % held_.size();
    std::int16_t* out = values_.data() + slot * length_;
    if (held_[slot] != y) {
      held_[slot] = y;
#ifdef ZELVORA_LANCZOS_AVX2
      if (vectors_) {
        WidenAvx2(source_.Row(y), source_.Stride(), out);
        return out;
      }
#endif
      WidenScalar(source_.Row(y), source_.Stride(), 0, out);
    }
    return out;
  }

 private:
  const TImage& source_;
  std::size_t length_;
  bool vectors_;
  std::vector<std::int16_t> values_;
  std::vector<int> held_;
};

// The most a pass reduces by: more taps would let the roundings of the
// 16-bit sums add up to half a level, and a flat colour would no longer
// stay exactly flat. Larger reductions go in steps.
constexpr double kMostPerPass = 2.5;

template <typename TImage, int C>
bool ResampleWith(const TImage& source, TImage& target, const TAxis& across, const TAxis& down,
                  bool vectors);

// TImage is a Bitmap (C = 3) or a TPlane (C = 1).
template <typename TImage, int C>
bool Resample(const TImage& source, TImage& target, int width, int height, bool vectors) {
  if (&source == &target || source.Empty() || width <= 0 || height <= 0) return false;
  try {
    auto step = [](int from, int to) {
      return from > kMostPerPass * to ? static_cast<int>(std::ceil(from / kMostPerPass)) : from;
    };
    if (const int w = step(source.Width(), width), h = step(source.Height(), height);
        w != source.Width() || h != source.Height()) {
      TImage between;
      return Resample<TImage, C>(source, between, w, h, vectors) &&
             Resample<TImage, C>(between, target, width, height, vectors);
    }
    return ResampleWith<TImage, C>(source, target, *LanczosAxis(source.Width(), width),
                                   *LanczosAxis(source.Height(), height), vectors);
  } catch (...) {
    return false;
  }
}

// target (width x height, as many as the axes' targets) from source through
// the two axes' filters.
template <typename TImage, int C>
bool ResampleWith(const TImage& source, TImage& target, const TAxis& across, const TAxis& down,
                  bool vectors) {
  const int width = static_cast<int>(across.first.size());
  const int height = static_cast<int>(down.first.size());
  try {
    // A row of the down pass, in whole vectors; the values past the
    // source's stay zero.
    const std::size_t length = (source.Stride() + 15) / 16 * 16;
    TRowRing<TImage> ring(source, length, down.taps, vectors);
    if (!target.Reshape(width, height)) return false;
    std::vector<const std::int16_t*> rows(static_cast<std::size_t>(down.taps));
    auto downRow = [&](int y, std::int16_t* out) {
      const int first = down.first[static_cast<std::size_t>(y)];
      for (int k = 0; k < down.taps; ++k) rows[static_cast<std::size_t>(k)] = ring.Row(first + k);
      const std::int16_t* w = &down.weights[static_cast<std::size_t>(y) * down.taps];
#ifdef ZELVORA_LANCZOS_AVX2
      if (vectors) return DownAvx2(rows.data(), w, down.taps, out, length);
#endif
      DownScalar(rows.data(), w, down.taps, out, length);
    };
#ifdef ZELVORA_LANCZOS_AVX2
    if (vectors) {
      std::vector<std::int16_t> strip(kStrip * length, 0), side(kStrip * length);
      std::vector<std::int16_t> made(kStrip * target.Stride());
      for (int y = 0; y < height; y += kStrip) {
        const int count = std::min(kStrip, height - y);
        for (int i = 0; i < count; ++i) downRow(y + i, &strip[static_cast<std::size_t>(i) * length]);
        ToSide(strip.data(), length, length, side.data());
        AcrossAvx2<C>(side.data(), across, width, made.data());
        FromSide(made.data(), target.Stride(), target, y, count);
      }
      return true;
    }
#endif
    std::vector<std::int16_t> line(length, 0);
    for (int y = 0; y < height; ++y) {
      downRow(y, line.data());
      AcrossScalar<C>(line.data(), target.Row(y), across, width);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// Both chroma planes, covering lumaWidth x lumaHeight luma samples, to the
// chroma of width x height, in the same steps as the luma.
bool ResampleChroma(const TPlane& cb, const TPlane& cr, int lumaWidth, int lumaHeight,
                    TPlane& cbTarget, TPlane& crTarget, int width, int height, bool averaged,
                    bool vectors) {
  if (&cb == &cbTarget || &cr == &crTarget || cb.Empty() || cr.Empty() ||
      cb.Width() != cr.Width() || cb.Height() != cr.Height() || width <= 0 || height <= 0 ||
      lumaWidth <= 0 || lumaHeight <= 0)
    return false;
  try {
    auto step = [](int from, int to) {
      return from > kMostPerPass * to ? static_cast<int>(std::ceil(from / kMostPerPass)) : from;
    };
    if (const int w = step(lumaWidth, width), h = step(lumaHeight, height);
        w != lumaWidth || h != lumaHeight) {
      TPlane cbBetween, crBetween;
      return ResampleChroma(cb, cr, lumaWidth, lumaHeight, cbBetween, crBetween, w, h, averaged,
                            vectors) &&
             ResampleChroma(cbBetween, crBetween, w, h, cbTarget, crTarget, width, height, true,
                            vectors);
    }
    const auto across = ChromaAxis(cb.Width(), lumaWidth, width, averaged);
    const auto down = ChromaAxis(cb.Height(), lumaHeight, height, averaged);
    return ResampleWith<TPlane, 1>(cb, cbTarget, *across, *down, vectors) &&
           ResampleWith<TPlane, 1>(cr, crTarget, *across, *down, vectors);
  } catch (...) {
    return false;
  }
}

bool HasAvx2() {
#ifdef ZELVORA_LANCZOS_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
#else
  return false;
#endif
}

}  // namespace

bool ResampleLanczos(const Bitmap& source, Bitmap& target, int width, int height) {
  return Resample<Bitmap, 3>(source, target, width, height, HasAvx2());
}

bool ResampleLanczos(const TPlane& source, TPlane& target, int width, int height) {
  return Resample<TPlane, 1>(source, target, width, height, HasAvx2());
}

namespace imaging_detail {

bool ResampleLanczosPlain(const Bitmap& source, Bitmap& target, int width, int height) {
  return Resample<Bitmap, 3>(source, target, width, height, false);
}

bool ResampleLanczosPlain(const TPlane& source, TPlane& target, int width, int height) {
  return Resample<TPlane, 1>(source, target, width, height, false);
}

}  // namespace imaging_detail

namespace {

bool ResampleTo(const Bitmap& source, const Bitmap*, Bitmap& target, int width, int height) {
  return ResampleLanczos(source, target, width, height);
}

// A reduction by less than this leaves chroma detail that the 4:2:0
// chroma of the copy reduced does not hold.
constexpr double kLeastChromaStep = 1.5;

// Copies are encoded 4:2:0: the chroma planes at half the size, rounded up.
// The chroma comes from larger, an earlier copy (never the source), when
// source is too close to the size made.
bool ResampleTo(const TYccPlanes& source, const TYccPlanes* larger, TYccPlanes& target,
                int width, int height, bool averaged) {
  const bool fromLarger = larger != nullptr && source.Width() < kLeastChromaStep * width &&
                          source.Height() < kLeastChromaStep * height;
  return ResampleLanczos(source.Y, target.Y, width, height) &&
         ResampleChroma(fromLarger ? *larger : source, target, width, height,
                        averaged || fromLarger);
}

template <typename TImage>
bool Chain(const TImage& source, TImage* reusable, const std::vector<TChainSize>& sizes,
           const std::function<bool(std::size_t, const TImage&)>& take) {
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
  // Planes keep the copy before the last too, for their chroma.
  constexpr bool kPlanes = std::is_same_v<TImage, TYccPlanes>;
  constexpr std::size_t kSlots = kPlanes ? 3 : 2;
  TImage own[kSlots];
  TImage* slots[kSlots];
  for (std::size_t i = 0; i < kSlots; ++i) slots[i] = &own[i];
  if (reusable != nullptr && chained) slots[1] = reusable;
  const TImage* previous = nullptr;
  const TImage* older = nullptr;
  for (std::size_t step = 0; step < order.size(); ++step) {
    const TChainSize size = sizes[order[step]];
    auto covers = [&](const TImage* image) {
      return image != nullptr && image->Width() >= size.Width && image->Height() >= size.Height;
    };
    const bool fromPrevious = covers(previous);
    TImage& next = *slots[step % kSlots];
    if constexpr (kPlanes) {
      if (!ResampleTo(fromPrevious ? *previous : source,
                      fromPrevious && covers(older) ? older : nullptr, next, size.Width,
                      size.Height, fromPrevious))
        return false;
    } else if (!ResampleTo(fromPrevious ? *previous : source, nullptr, next, size.Width,
                           size.Height)) {
      return false;
    }
    if (!take(order[step], next)) return false;
    older = previous;
    previous = &next;
  }
  return true;
}

}  // namespace

bool ResampleChain(const Bitmap& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take) {
  return Chain<Bitmap>(source, nullptr, sizes, take);
}

bool ResampleChain(Bitmap&& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const Bitmap&)>& take) {
  return Chain<Bitmap>(source, &source, sizes, take);
}

bool ResampleChroma(const TYccPlanes& source, TYccPlanes& target, int width, int height,
                    bool averaged) {
  return ResampleChroma(source.Cb, source.Cr, source.Width(), source.Height(), target.Cb,
                        target.Cr, width, height, averaged, HasAvx2());
}

bool ResampleChain(const TYccPlanes& source, const std::vector<TChainSize>& sizes,
                   const std::function<bool(std::size_t, const TYccPlanes&)>& take) {
  return Chain<TYccPlanes>(source, nullptr, sizes, take);
}

}  // namespace zelvora
