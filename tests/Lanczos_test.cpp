#include "imaging/Lanczos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

#include "imaging/Resample.h"
#include "support/PictureWriters.h"

namespace zelvora {
namespace {

// Flat colour stays exactly flat at every size, up or down: the weights of
// each target pixel sum to one, at the edges too.
TEST(Lanczos, FlatColourStaysExactAtEverySize) {
  const struct {
    int sw, sh, w, h;
  } cases[] = {{1, 1, 5, 3}, {2, 3, 1, 1}, {640, 480, 240, 180}, {100, 10, 37, 9},
               {37, 9, 100, 10}, {4000, 3, 7, 3}};
  for (const auto& c : cases) {
    Bitmap source;
    ASSERT_TRUE(source.Resize(c.sw, c.sh));
    source.Fill(0x10A0F0);
    Bitmap target;
    ASSERT_TRUE(ResampleLanczos(source, target, c.w, c.h));
    ASSERT_EQ(target.Width(), c.w);
    ASSERT_EQ(target.Height(), c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(target.PixelColor(x, y), 0x10A0F0u) << c.sw << "x" << c.sh << " at " << x << "," << y;
  }
}

// A reduction agrees with the exact area mean on a photo-like pattern, and
// keeps every corner where it was: by a small factor, and by one so large
// that it goes in steps.
TEST(Lanczos, ReductionMatchesTheAreaMeanAndKeepsTheLayout) {
  const Bitmap source = test::MakePhotoLikePicture(400, 300);
  for (const int factor : {2, 10}) {
    const int w = 400 / factor, h = 300 / factor;
    Bitmap lanczos, exact;
    ASSERT_TRUE(ResampleLanczos(source, lanczos, w, h));
    ASSERT_TRUE(ResampleExact(&source, &exact, w, h));
    long long difference = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 3 * w; ++x) difference += std::abs(lanczos.Row(y)[x] - exact.Row(y)[x]);
    EXPECT_LT(static_cast<double>(difference) / (w * h * 3), 3.0) << factor;
  }
  Bitmap same;
  EXPECT_FALSE(ResampleLanczos(source, same, 0, 10));
  EXPECT_FALSE(ResampleLanczos(Bitmap(), same, 10, 10));
}

// Lanczos-3 straight from its definition, in floating point, edges folded
// inward, the columns clipped to bytes between the two passes: what every
// target byte should be, give or take the rounding of the fixed-point
// passes.
double Reference(const Bitmap& source, int width, int height, int x, int y, int channel) {
  auto kernel = [](double t) {
    if (t == 0) return 1.0;
    if (std::abs(t) >= 3) return 0.0;
    const double p = std::numbers::pi * t;
    return 3 * std::sin(p) * std::sin(p / 3) / (p * p);
  };
  auto weights = [&](int sourceSize, int targetSize, int i) {
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double stretch = std::max(scale, 1.0);
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<double> w(static_cast<std::size_t>(sourceSize), 0.0);
    double sum = 0;
    for (int j = static_cast<int>(std::floor(centre - 3 * stretch)) + 1; j <= centre + 3 * stretch; ++j) {
      const double k = kernel((j - centre) / stretch);
      w[static_cast<std::size_t>(std::clamp(j, 0, sourceSize - 1))] += k;
      sum += k;
    }
    for (double& v : w) v /= sum;
    return w;
  };
  const std::vector<double> across = weights(source.Width(), width, x);
  const std::vector<double> down = weights(source.Height(), height, y);
  // Down first, into bytes, as the resampler goes.
  double value = 0;
  for (int sx = 0; sx < source.Width(); ++sx) {
    if (across[static_cast<std::size_t>(sx)] == 0) continue;
    double column = 0;
    for (int sy = 0; sy < source.Height(); ++sy)
      column += down[static_cast<std::size_t>(sy)] * source.Row(sy)[3 * sx + channel];
    value += across[static_cast<std::size_t>(sx)] * std::clamp(column, 0.0, 255.0);
  }
  return value;
}

// Noise leaves no mistake of a vector lane, a channel or a tail unseen:
// every byte is the filter's own, at sizes whose rows end mid-vector, up
// and down (by as much as one pass reduces).
TEST(Lanczos, EveryByteIsTheFiltersOwn) {
  Bitmap noise;
  ASSERT_TRUE(noise.Resize(53, 41));
  std::mt19937 random(7);
  for (int y = 0; y < noise.Height(); ++y)
    for (std::size_t x = 0; x < noise.Stride(); ++x) noise.Row(y)[x] = static_cast<std::uint8_t>(random());
  const struct {
    int w, h;
  } sizes[] = {{29, 17}, {53, 41}, {22, 17}, {70, 45}, {25, 100}};
  for (const auto& size : sizes) {
    Bitmap target;
    ASSERT_TRUE(ResampleLanczos(noise, target, size.w, size.h));
    int worst = 0;
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x)
        for (int c = 0; c < 3; ++c) {
          const double want = std::clamp(Reference(noise, size.w, size.h, x, y, c), 0.0, 255.0);
          worst = std::max(worst, static_cast<int>(std::ceil(std::abs(target.Row(y)[3 * x + c] - want))));
        }
    EXPECT_LE(worst, 2) << size.w << "x" << size.h;
  }
}

// The vector loops make the plain loops' bytes, at widths that end in the
// middle of a group of pixels and with filters longer than one group of
// taps (a large reduction, and an enlargement).
TEST(Lanczos, VectorLoopsMakeThePlainLoopsBytes) {
  const Bitmap source = test::MakePhotoLikePicture(403, 301);
  const struct {
    int w, h;
  } sizes[] = {{257, 193}, {23, 17}, {9, 300}, {810, 7}, {1, 1}};
  for (const auto& size : sizes) {
    Bitmap vectors, plain;
    ASSERT_TRUE(ResampleLanczos(source, vectors, size.w, size.h));
    ASSERT_TRUE(imaging_detail::ResampleLanczosPlain(source, plain, size.w, size.h));
    EXPECT_TRUE(std::equal(plain.Pixels().begin(), plain.Pixels().begin() + plain.Stride() * plain.Height(),
                           vectors.Pixels().begin()))
        << size.w << "x" << size.h;
    // One channel: the green of the same picture.
    TPlane plane, planeVectors, planePlain;
    ASSERT_TRUE(plane.Reshape(source.Width(), source.Height()));
    for (int y = 0; y < source.Height(); ++y)
      for (int x = 0; x < source.Width(); ++x) plane.Row(y)[x] = source.Row(y)[3 * x + 1];
    ASSERT_TRUE(ResampleLanczos(plane, planeVectors, size.w, size.h));
    ASSERT_TRUE(imaging_detail::ResampleLanczosPlain(plane, planePlain, size.w, size.h));
    for (int y = 0; y < size.h; ++y)
      ASSERT_TRUE(std::equal(planePlain.Row(y), planePlain.Row(y) + size.w, planeVectors.Row(y)))
          << "plane " << size.w << "x" << size.h << " row " << y;
  }
}

TEST(Lanczos, ChainMakesEachSizeOnceLargestFirstAndStopsWhenTold) {
  const Bitmap source = test::MakePhotoLikePicture(800, 600);
  const std::vector<TChainSize> sizes = {{240, 180}, {640, 480}, {480, 360}};
  std::vector<std::size_t> made;
  EXPECT_TRUE(ResampleChain(source, sizes, [&](std::size_t i, const Bitmap& b) {
    EXPECT_EQ(b.Width(), sizes[i].Width);
    EXPECT_EQ(b.Height(), sizes[i].Height);
    made.push_back(i);
    return true;
  }));
  EXPECT_EQ(made, (std::vector<std::size_t>{1, 2, 0}));
  int calls = 0;
  EXPECT_FALSE(ResampleChain(source, sizes, [&](std::size_t, const Bitmap&) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

// A chain that may reuse its source's memory makes the same bytes as one
// that keeps the source, and leaves that memory with the source.
TEST(Lanczos, ChainGivingUpItsSourceMakesTheSameBytes) {
  const std::vector<TChainSize> sizes = {{120, 90}, {400, 300}, {240, 180}, {77, 60}};
  const Bitmap kept = test::MakePhotoLikePicture(800, 600);
  std::vector<std::vector<std::uint8_t>> want(sizes.size()), got(sizes.size());
  auto into = [](std::vector<std::vector<std::uint8_t>>& out) {
    return [&out](std::size_t i, const Bitmap& b) {
      out[i].assign(b.Pixels().begin(), b.Pixels().begin() + b.Stride() * b.Height());
      return true;
    };
  };
  ASSERT_TRUE(ResampleChain(kept, sizes, into(want)));
  Bitmap given = kept;
  const std::size_t capacity = given.Capacity();
  ASSERT_TRUE(ResampleChain(std::move(given), sizes, into(got)));
  EXPECT_EQ(got, want);
  EXPECT_EQ(given.Capacity(), capacity);
}

}  // namespace
}  // namespace zelvora
