#include "imaging/Plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "imaging/ExifOrientation.h"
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
// those made through RGB and close to those copies themselves, keep its
// colours (a saturated red's chroma lies past what JPEG holds, and the two
// clip it differently), take about as many bytes, and stand the way the
// RGB decode turns the picture, at even and odd sizes. (The two differ
// most along fine black strokes, where RGB clips the resampler's ringing
// per channel.)
TEST(PlanarCopies, AsGoodAsTheCopiesMadeThroughRgb) {
  const struct {
    bool chart;
    int width, height, orientation;
    bool progressive;
    int minLongSide;  // decoded at a scale that covers this
    double psnr;      // lowest PSNR against the copy made through RGB
  } sources[] = {
      {true, 1600, 1200, 1, false, 0, 32},  {true, 1601, 1067, 1, true, 0, 32},
      {false, 1600, 1200, 2, false, 0, 42}, {false, 1600, 1200, 3, true, 0, 42},
      {false, 1600, 1200, 4, false, 0, 42}, {false, 1600, 1200, 5, false, 0, 42},
      {false, 1600, 1200, 6, true, 0, 42},  {false, 1600, 1200, 7, false, 0, 42},
      {false, 1600, 1200, 8, false, 0, 42}, {false, 1601, 1067, 7, false, 700, 42},
  };
  for (const auto& s : sources) {
    SCOPED_TRACE((s.chart ? "chart " : "photo ") + std::to_string(s.width) + " turned " +
                 std::to_string(s.orientation));
    const Bitmap picture =
        s.chart ? test::MakeTextChart(s.width, s.height) : test::MakePhotoLikePicture(s.width, s.height, 3);
    const std::string jpeg = test::MakeJpegWithExif(
        picture, test::MakeExifOrientationBlock(s.orientation), {95, s.progressive});
    Bitmap shown = picture, rgb;
    ASSERT_TRUE(ApplyOrientation(shown, s.orientation));
    TYccPlanes planes;
    ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, jpeg, rgb, kColorWhite, nullptr, s.minLongSide));
    ASSERT_TRUE(DecodeJpegPlanesInto(jpeg, planes, s.minLongSide));
    ASSERT_TRUE(TurnPlanes(planes, s.orientation));
    ASSERT_EQ(planes.Width(), rgb.Width());
    ASSERT_EQ(planes.Height(), rgb.Height());
    const int w = rgb.Width(), h = rgb.Height();
    const std::vector<TChainSize> sizes = {{w * 3 / 4, h * 3 / 4}, {w / 2 + 1, h / 2 + 1},
                                           {w / 5, h / 5}};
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
      SCOPED_TRACE("to " + std::to_string(sizes[i].Width));
      Bitmap reference, a, b;
      ASSERT_TRUE(ResampleLanczos(shown, reference, sizes[i].Width, sizes[i].Height));
      ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, throughRgb[i], a, kColorWhite, nullptr, 0));
      ASSERT_TRUE(DecodeImageInto(ImageKind::JPEG, fromPlanes[i], b, kColorWhite, nullptr, 0));
      ASSERT_EQ(a.Width(), b.Width());
      ASSERT_EQ(a.Height(), b.Height());
      // The smallest copy's chroma comes from the one before, whose finest
      // chroma detail the planes do not hold: it is a little softer.
      EXPECT_GE(Psnr(reference, b), Psnr(reference, a) - (i + 1 < sizes.size() ? 0.25 : 0.5));
      EXPECT_GE(Psnr(a, b), s.psnr);
      EXPECT_NEAR(static_cast<double>(fromPlanes[i].size()) / throughRgb[i].size(), 1.0,
                  i + 1 < sizes.size() ? 0.02 : 0.08);
      // Patches too small in a copy to have a middle are left out.
      if (!s.chart || sizes[i].Width * kPatch < 16 * s.width) continue;
      for (int patch = 0; patch < 8; ++patch)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(PatchMean(a, s.width, patch, c), PatchMean(b, s.width, patch, c),
                      patch < 3 ? 1.0 : 1.5)
              << "patch " << patch << " channel " << c;
    }
  }
}

// Mirroring chroma that halves an odd number of luma samples would move it
// by a sample: such planes refuse the turn (and take the RGB way), others
// do not.
TEST(PlanarCopies, TurnsOnlyWhatTurnsExactly) {
  const struct {
    int width, height, orientation;
    bool exact;
  } cases[] = {{33, 20, 2, false}, {33, 20, 4, true}, {32, 21, 6, false},
               {32, 21, 8, true},  {33, 21, 5, true}, {33, 21, 1, true}};
  for (const auto& c : cases) {
    TYccPlanes planes;
    ASSERT_TRUE(planes.Y.Reshape(c.width, c.height));
    ASSERT_TRUE(planes.Cb.Reshape((c.width + 1) / 2, (c.height + 1) / 2));
    ASSERT_TRUE(planes.Cr.Reshape((c.width + 1) / 2, (c.height + 1) / 2));
    EXPECT_EQ(TurnPlanes(planes, c.orientation), c.exact) << c.width << "x" << c.height
                                                          << " turned " << c.orientation;
    EXPECT_EQ(planes.Width(), c.exact && c.orientation >= 5 ? c.height : c.width);
  }
}

// Every turn moves each sample where ApplyOrientation moves a pixel, in the
// blocks turned at once and in the rows and columns left beside them.
TEST(PlanarCopies, PlanesTurnAsBitmapsTurn) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    TYccPlanes planes;
    Bitmap bitmap;
    ASSERT_TRUE(planes.Y.Reshape(50, 37));
    ASSERT_TRUE(planes.Cb.Reshape(50, 37));
    ASSERT_TRUE(planes.Cr.Reshape(50, 37));
    ASSERT_TRUE(bitmap.Reshape(50, 37));
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 50; ++x) {
        const auto value = static_cast<std::uint8_t>(x * 5 + y * 7 + (x * y) % 3);
        planes.Y.Row(y)[x] = value;
        for (int c = 0; c < 3; ++c) bitmap.Row(y)[3 * x + c] = value;
      }
    ASSERT_TRUE(TurnPlanes(planes, orientation));
    ASSERT_TRUE(ApplyOrientation(bitmap, orientation));
    ASSERT_EQ(planes.Width(), bitmap.Width());
    ASSERT_EQ(planes.Height(), bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_EQ(planes.Y.Row(y)[x], bitmap.Row(y)[3 * x]) << "turned " << orientation << " at "
                                                            << x << ", " << y;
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
