// AVIF and HEIF codings from their own encoders: what the boxes tell, what
// browsers take as it is, and grey and alpha pictures in the limited range.
#include "imaging/HeifLayout.h"

#include <gtest/gtest.h>

#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "support/FormatTools.h"
#include "support/PictureWriters.h"

namespace zelvora {
namespace {

TEST(HeifLayout, CodingsAndWhatBrowsersTake) {
  test::TempDir dir;
  const std::string png =
      test::RunTool(dir, "convert {in} PNG24:{out}", "in.pam",
                    test::MakePam(test::MakePhotoLikePicture(64, 48)), "in.png")
          .value_or("");
  ASSERT_FALSE(png.empty()) << "ImageMagick's convert is needed";
  struct TCase {
    const char* commandLine;
    const char* name;
    bool monochrome, chroma422, cropped, webCompatible;
  } cases[] = {
      {"avifenc -s 10 -y 420 {in} {out}", "a.avif", false, false, false, true},
      {"avifenc -s 10 -y 444 {in} {out}", "a.avif", false, false, false, true},
      {"avifenc -s 10 -y 422 {in} {out}", "a.avif", false, true, false, false},
      {"avifenc -s 10 -y 400 {in} {out}", "a.avif", true, false, false, true},
      {"avifenc -s 10 --crop 8,8,32,24 {in} {out}", "a.avif", false, false, true, false},
      {"heif-enc -q 90 {in} -o {out}", "a.heic", false, false, false, false},
      // Named .jpg, as some phones and messengers save them: still no JPEG.
      {"avifenc -s 10 -y 422 {in} {out}", "a.jpg", false, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " as " + c.name);
    const std::string bytes = test::RunTool(dir, c.commandLine, "in.png", png, c.name).value_or("");
    ASSERT_FALSE(bytes.empty());
    const THeifLayout layout = HeifLayoutOf(bytes);
    EXPECT_TRUE(layout.Found);
    EXPECT_EQ(layout.Monochrome, c.monochrome);
    EXPECT_EQ(layout.Chroma422, c.chroma422);
    EXPECT_EQ(layout.Cropped, c.cropped);
    EXPECT_EQ(IsWebCompatibleFile(dir.Write(std::string("copy-") + c.name, bytes)), c.webCompatible);
    EXPECT_NE(LoadImageFromMemory(ImageKind::AVIF, bytes), nullptr);
  }
  EXPECT_FALSE(HeifLayoutOf("").Found);
  EXPECT_FALSE(HeifLayoutOf(png).Found);
}

// Grey stored in the limited range (16 for black, 235 for white) comes out
// as the full-range grey it stands for, as browsers show it.
TEST(HeifLayout, LimitedRangeGreyIsExpanded) {
  test::TempDir dir;
  Bitmap halves;
  ASSERT_TRUE(halves.Resize(64, 48));
  halves.Fill(MakeColor(20, 20, 20));
  for (int y = 0; y < 48; ++y)
    for (int x = 32; x < 64; ++x) halves.SetPixelColor(x, y, MakeColor(235, 235, 235));
  const std::string png =
      test::RunTool(dir, "convert {in} PNG24:{out}", "in.pam", test::MakePam(halves), "in.png")
          .value_or("");
  for (const char* range : {"limited", "full"}) {
    SCOPED_TRACE(range);
    const std::string avif =
        test::RunTool(dir, std::string("avifenc -s 10 --min 0 --max 0 -y 400 -r ") + range + " {in} {out}",
                      "in.png", png, "grey.avif")
            .value_or("");
    ASSERT_FALSE(avif.empty());
    auto loaded = LoadImageFromMemory(ImageKind::AVIF, avif);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(RedOf(loaded->PixelColor(8, 8)), 20, 2);
    EXPECT_NEAR(RedOf(loaded->PixelColor(56, 40)), 235, 2);
  }
}

// An alpha stored in the limited range (16 clear, 235 opaque) is stretched
// like grey; marked full, the same values stay as they are.
TEST(HeifLayout, LimitedRangeAlphaIsExpanded) {
  test::TempDir dir;
  Bitmap red;
  ASSERT_TRUE(red.Resize(64, 48));
  red.Fill(MakeColor(200, 40, 40));
  std::vector<std::uint8_t> alpha(64 * 48, 235);
  for (int y = 0; y < 48; ++y)
    for (int x = 32; x < 64; ++x) alpha[y * 64 + x] = 16;
  const std::string png = test::RunTool(dir, "convert {in} PNG32:{out}", "in.pam",
                                        test::MakePam(red, alpha), "in.png")
                              .value_or("");
  std::string full =
      test::RunTool(dir, "avifenc -s 10 --min 0 --max 0 --minalpha 0 --maxalpha 0 {in} {out}",
                    "in.png", png, "alpha.avif")
          .value_or("");
  ASSERT_FALSE(full.empty());
  std::string limited = full;
  ASSERT_TRUE(test::MarkAvifAlphaLimitedRange(limited));

  const struct {
    std::string* avif;
    bool limited;
    int opaqueRed, clearRed;  // over black
  } cases[] = {{&limited, true, 200, 0}, {&full, false, 184, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limited ? "limited" : "full");
    EXPECT_EQ(HeifLayoutOf(*c.avif).LimitedRangeAlpha, c.limited);
    auto loaded = LoadImageFromMemory(ImageKind::AVIF, *c.avif, kColorBlack);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(RedOf(loaded->PixelColor(8, 8)), c.opaqueRed, 3);
    EXPECT_NEAR(RedOf(loaded->PixelColor(56, 40)), c.clearRed, 3);
  }
}

}  // namespace
}  // namespace zelvora
