#include "imaging/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/ImageLoader.h"
#include "imaging/JpegWriter.h"
#include "imaging/Lanczos.h"
#include "support/PictureWriters.h"

namespace zelvora {
namespace {

constexpr int kPatch = test::kChartPatch;

double Psnr(const Bitmap& a, const Bitmap& b) {
  double sum = 0;
  const std::size_t n = a.Stride() * static_cast<std::size_t>(a.Height());
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(a.Pixels()[i]) - b.Pixels()[i];
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

// The mean of one channel over the middle of a patch, scaled to a copy.
double PatchMean(const Bitmap& copy, int sourceWidth, int patch, int channel) {
  const double scale = static_cast<double>(copy.Width()) / sourceWidth;
  const int x0 = static_cast<int>((patch * kPatch + 16) * scale), x1 = static_cast<int>((patch * kPatch + 48) * scale);
  const int y0 = static_cast<int>(16 * scale), y1 = static_cast<int>(48 * scale);
  double sum = 0;
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++count) sum += copy.Row(y)[3 * x + channel];
  return sum / count;
}

// The copies made from a JPEG's planes are as close to the picture as
// those made through RGB, keep its colours and take about as many bytes,
// at even and odd sizes. (The two differ most along fine black strokes,
// where RGB clips the decoder's ringing and the planes keep it.)
TEST(PlanarCopies, AsGoodAsTheCopiesMadeThroughRgb) {
  const struct {
    int width, height;
    bool progressive;
  } sources[] = {{1600, 1200, false}, {1601, 1067, true}};
  for (const auto& s : sources) {
    const Bitmap chart = test::MakeTextChart(s.width, s.height);
    const std::string jpeg = test::MakeJpeg(chart, {95, s.progressive});
    Bitmap rgb;
    TYccPlanes planes;
    ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, jpeg, rgb, kColorWhite, nullptr, 0));
    ASSERT_TRUE(DecodeJpegPlanesInto(jpeg, planes, 0));
    ASSERT_EQ(planes.Width(), s.width);
    const std::vector<TChainSize> sizes = {{1200, s.height * 1200 / s.width},
                                           {801, s.height * 801 / s.width},
                                           {333, s.height * 333 / s.width}};
    std::vector<std::string> throughRgb(sizes.size()), fromPlanes(sizes.size());
    ASSERT_TRUE(ResampleChain(rgb, sizes, [&](std::size_t i, const Bitmap& made) {
      throughRgb[i] = EncodeBitmapAsJPEG(made, 85, false).value_or("");
      return true;
    }));
    ASSERT_TRUE(ResampleChain(planes, sizes, [&](std::size_t i, const TYccPlanes& made) {
      fromPlanes[i] = EncodePlanesAsJPEG(made, 85).value_or("");
      return true;
    }));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      SCOPED_TRACE(std::to_string(s.width) + " to " + std::to_string(sizes[i].Width));
      Bitmap reference, a, b;
      ASSERT_TRUE(ResampleLanczos(chart, reference, sizes[i].Width, sizes[i].Height));
      ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, throughRgb[i], a, kColorWhite, nullptr, 0));
      ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, fromPlanes[i], b, kColorWhite, nullptr, 0));
      ASSERT_EQ(a.Width(), b.Width());
      ASSERT_EQ(a.Height(), b.Height());
      EXPECT_GE(Psnr(reference, b), Psnr(reference, a) - 0.25);
      EXPECT_NEAR(static_cast<double>(fromPlanes[i].size()) / throughRgb[i].size(), 1.0, 0.04);
      // Patches too small in a copy to have a middle are left out.
      if (sizes[i].Width * kPatch < 16 * s.width) continue;
      for (int patch = 0; patch < 8; ++patch)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(PatchMean(a, s.width, patch, c), PatchMean(b, s.width, patch, c), 1.0)
              << "patch " << patch << " channel " << c;
    }
  }
}

// Only whole YCbCr pictures come as planes; the rest go through RGB, which
// knows how to show grey, CMYK and what a damaged file still holds.
TEST(PlanarCopies, OnlyWholeColourJpegsDecodeAsPlanes) {
  const Bitmap picture = test::MakePhotoLikePicture(96, 64);
  const std::string colour = test::MakeJpeg(picture);
  const struct {
    const char* name;
    std::string bytes;
    bool planar;
  } cases[] = {
      {"colour", colour, true},
      {"grey", test::MakeJpeg(picture, {90, false, test::JpegColor::Grey}), false},
      {"cmyk", test::MakeJpeg(picture, {90, false, test::JpegColor::Cmyk}), false},
      {"truncated", colour.substr(0, colour.size() / 2), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    TYccPlanes planes;
    EXPECT_EQ(DecodeJpegPlanesInto(c.bytes, planes, 0), c.planar) << c.name;
  }
}

// Planes become RGB with the decoder's own conversion: a plain decode and
// the planes' conversion of the same 4:2:0 file differ only where libjpeg
// smooths the chroma between samples.
TEST(PlanarCopies, PlanesToBitmapKeepsFlatColours) {
  Bitmap flat;
  ASSERT_TRUE(flat.Resize(32, 16));
  for (TColor colour : test::kChartPatches) {
    flat.Fill(colour);
    const std::string jpeg = test::MakeJpeg(flat);
    Bitmap decoded, converted;
    TYccPlanes planes;
    ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, jpeg, decoded, kColorWhite, nullptr, 0));
    ASSERT_TRUE(DecodeJpegPlanesInto(jpeg, planes, 0));
    ASSERT_TRUE(PlanesToBitmap(planes, converted));
    EXPECT_LE(test::MaxChannelDifference(decoded, converted), 1) << std::hex << colour;
  }
}

}  // namespace
}  // namespace zelvora
