#include "imaging/Lanczos.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
// keeps every corner where it was.
TEST(Lanczos, ReductionMatchesTheAreaMeanAndKeepsTheLayout) {
  const Bitmap source = test::MakePhotoLikePicture(400, 300);
  Bitmap lanczos, exact;
  ASSERT_TRUE(ResampleLanczos(source, lanczos, 160, 120));
  ASSERT_TRUE(ResampleExact(&source, &exact, 160, 120));
  long long difference = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 3 * 160; ++x)
      difference += std::abs(lanczos.Row(y)[x] - exact.Row(y)[x]);
  EXPECT_LT(static_cast<double>(difference) / (160 * 120 * 3), 3.0);
  Bitmap same;
  EXPECT_FALSE(ResampleLanczos(source, same, 0, 10));
  EXPECT_FALSE(ResampleLanczos(Bitmap(), same, 10, 10));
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

}  // namespace
}  // namespace zelvora
