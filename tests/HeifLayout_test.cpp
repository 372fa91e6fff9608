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
  const std::string png = test::PngOf(dir, test::MakePhotoLikePicture(64, 48));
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

// A grid whose canvas is larger than its tiles can cover is refused before
// its decoder lays that canvas out (a damaged file could claim gigabytes);
// one its tiles cover loads.
TEST(HeifLayout, GridLargerThanItsTilesIsRefused) {
  test::TempDir dir;
  const std::string png = test::PngOf(dir, test::MakePhotoLikePicture(128, 64));
  const std::string grid =
      test::RunTool(dir, "avifenc -s 10 --grid 2x1 {in} {out}", "in.png", png, "grid.avif")
          .value_or("");
  // One row of two tiles, 128 by 64.
  const std::string descriptor("\0\0\0\x01\0\x80\0\x40", 8);
  const std::size_t at = grid.find(descriptor);
  ASSERT_NE(at, std::string::npos);
  std::string claimed = grid;
  claimed.replace(at + 4, 4, "\x10\x00\x10\x00");  // 4096 by 4096
  EXPECT_FALSE(HeifLayoutOf(grid).GridOutOfBounds);
  EXPECT_NE(LoadImageFromMemory(ImageKind::AVIF, grid), nullptr);
  EXPECT_TRUE(HeifLayoutOf(claimed).GridOutOfBounds);
  EXPECT_EQ(LoadImageFromMemory(ImageKind::AVIF, claimed), nullptr);
  // Found by fuzzing: a HEIC of 564 bytes whose one 64 by 64 tile makes a
  // grid of 6,394 by 61,184, for which its decoder asked 2.3 GB.
  const std::string hostile(
      "\x00\x00\x00\x1c\x66\x74\x79\x70\x68\x65\x69\x63\x00\x00\x00\x00\x6d\x69\x66\x31\x68\x65"
      "\x69\x63\x6d\x69\x61\x66\x00\x00\x01\xad\x6d\x65\x74\x61\x00\x00\x00\x00\x00\x00\x00\x21"
      "\x68\x64\x6c\x72\x00\x00\x00\x00\x00\x00\x00\x00\x70\x69\x63\x74\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0e\x70\x69\x74\x6d\x00\x00\x00\x00\x00\x02\x00"
      "\x00\x00\x10\x69\x64\x61\x74\x00\x00\x00\x00\x00\x18\xfa\xef\x00\x00\x00\x38\x69\x6c\x6f"
      "\x63\x01\x00\x00\x00\x44\x40\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x01\xd1\x00\x01\x00"
      "\x00\x00\x00\x00\x00\x00\x63\x00\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00"
      "\x01\x00\x00\x00\x08\x00\x00\x00\x38\x69\x69\x6e\x66\x00\x00\x00\x00\x00\x02\x00\x00\x00"
      "\x15\x69\x6e\x66\x65\x02\x00\x00\x01\x00\x01\x00\x00\x68\x76\x63\x31\x00\x00\x00\x00\x15"
      "\x69\x6e\x66\x65\x02\x00\x00\x00\x00\x02\x00\x00\x67\x72\x69\x64\x00\x00\x00\x00\xd8\x69"
      "\x70\x72\x70\x00\x00\x00\xb6\x69\x70\x63\x6f\x00\x00\x00\x76\x68\x76\x63\x43\x01\x03\x70"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x1e\xf0\x00\xfc\xfd\xf8\xf8\x00\x00\x0f\x03\x20\x00"
      "\x01\x00\x18\x40\x01\x0c\x01\xff\xff\x03\x70\x00\x00\x03\x00\x90\x00\x00\x03\x00\x00\x03"
      "\x00\x1e\xba\x02\x40\x21\x00\x01\x00\x2a\x42\x01\x01\x03\x70\x00\x00\x03\x00\x90\x00\x00"
      "\x03\x00\x00\x03\x00\x1e\xa0\x20\x81\x05\x96\xea\xae\x9a\xe6\xe0\x40\x40\xc0\x80\x00\x00"
      "\x03\x00\x80\x00\x00\x03\x00\x84\x22\x00\x01\x00\x06\x44\x01\xc1\x73\xc1\x89\x00\x00\x00"
      "\x14\x69\x73\x70\x65\x00\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00\x40\x00\x00\x00\x14\x69"
      "\x73\x70\x65\x00\x00\x00\x00\x00\x00\x00\x18\x00\x00\x00\x10\x00\x00\x00\x10\x70\x69\x78"
      "\x69\x00\x00\x00\x00\x03\x08\x08\x08\x00\x00\x00\x1a\x69\x70\x6d\x61\x00\x00\x00\x00\x00"
      "\x00\x00\x02\x00\x01\x02\x81\x02\x00\x02\x02\x03\x84\x00\x00\x00\x1a\x69\x72\x65\x66\x00"
      "\x00\x00\x00\x00\x00\x00\x0e\x64\x69\x6d\x67\x00\x02\x00\x01\x00\x01\x00\x00\x00\x6b\x6d"
      "\x64\x61\x74\x00\x00\x00\x5f\x28\x01\xaf\x13\x21\xbb\x34\x68\xe5\x32\xb4\xff\x73\x53\xec"
      "\x64\xf9\xfc\x16\xfb\xec\xd9\xf7\x36\xca\xde\xde\x96\xaa\xb0\xfb\x1d\x0d\x35\x00\xdf\x73"
      "\xa3\x71\xcf\x1e\xc2\xe4\xcf\xfb\x05\x1c\x8a\x36\x1e\x90\xb1\xde\x5a\xa8\x67\x66\xa8\x28"
      "\xa6\x10\xc8\xcf\x51\xfb\x67\xfe\xc0\x62\xc9\xb3\xa2\xbf\xda\x88\x13\x16\x1b\x20\xc2\x9e"
      "\x80\xe3\x6f\x63\x01\x00\x00\x00\x44\x40\x00\x02\x2f\x98",
      564);
  EXPECT_TRUE(HeifLayoutOf(hostile).GridOutOfBounds);
  EXPECT_EQ(LoadImageFromMemory(ImageKind::HEIF, hostile), nullptr);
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
  const std::string png = test::PngOf(dir, halves);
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
  const std::string png = test::PngOf(dir, red, alpha);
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
