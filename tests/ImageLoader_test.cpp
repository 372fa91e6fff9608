/*
 * Tests the image loader by decoding BMP, ICO, GIF and JPEG bytes that the support writers build
 * from known pictures, then comparing pixels, sizes or the null result of a refusal. Most cases go
 * through Load, a thin wrapper over LoadImageFromMemory. Some call DecodeImageInto, FullSizeOf,
 * LoadImageFile, LoadImageFileInto and DecodingBytes directly. Damage checks share
 * ExpectSurvivesDamage, which ignores what each decode returns and relies on a sanitizer build to
 * catch stray memory access. Each test builds its own inputs, so the tests share no state and may
 * run in any order.
 */
#include "imaging/ImageLoader.h"

#include <gtest/gtest.h>

#include <random>

#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

using test::BmpHeader;
using test::BmpOptions;
using test::MakeBmp;
using test::SamePixels;

// Returns null when the bytes are refused, so tests can compare the result against nullptr
// directly.
std::unique_ptr<Bitmap> Load(ImageKind kind, const std::string& bytes) {
  return LoadImageFromMemory(kind, bytes);
}

// Every prefix and a run of byte flips must decode or fail cleanly; the
// sanitizer build turns any stray access into a failure.
void ExpectSurvivesDamage(ImageKind kind, const std::string& bytes, std::size_t flipLimit) {
  // At most about 400 prefixes are tried whatever the file size: a 2000-byte file steps by 5, and
  // anything under 800 bytes steps by 1.
  const std::size_t step = std::max<std::size_t>(1, bytes.size() / 400);
  // The result is dropped on purpose; only a crash or a sanitizer report fails here.
  for (std::size_t cut = 0; cut < bytes.size(); cut += step) Load(kind, bytes.substr(0, cut));
  // A fixed seed makes every run flip the same bytes, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = bytes;
    for (int i = 0; i < 3; ++i) {
      // Flips land only in the first flipLimit bytes, or the whole file if it is shorter, which
      // aims them at headers, palettes and tables rather than bulk pixel data.
      damaged[random() % std::min(flipLimit, bytes.size())] = static_cast<char>(random());
    }
    Load(kind, damaged);
  }
}

// A picture with only pure channel values, exact at 16 bits too.
Bitmap EightColourPattern(int width, int height) {
  Bitmap picture = test::MakeTestPattern(width, height, 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The low three bits of each pattern colour pick which channels are full; 5 (binary 101),
      // for example, gives red and blue at 255 and green at 0.
      const int i = static_cast<int>(picture.PixelColor(x, y) & 7);
      // Only 0 and 255 appear, so reducing to 5 or 6 bits per channel and scaling back gives the
      // same values.
      picture.SetPixelColor(x, y, MakeColor(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0));
    }
  }
  return picture;
}

// ---- BMP ----

struct BmpCase {
  // Colour depth in bits per pixel, which also picks the pattern's colour count below.
  int bits;
  BmpHeader header;
  bool topDown;
  bool rle;
  bool bitFields;
};

class BmpRoundTrip : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpRoundTrip, DecodesWhatWasWritten) {
  const BmpCase c = GetParam();
  // Odd widths exercise row padding and partly used bytes.
  for (int width : {1, 7, 33}) {
    // A 16-bit picture loses low channel bits, so it gets pure colours. Palette depths get a
    // pattern of at most 2, 16 or 256 colours so every colour fits the palette. Deeper depths get
    // the full pattern.
    const Bitmap picture = c.bits == 16  ? EightColourPattern(width, 9)
                           : c.bits <= 8 ? test::MakeTestPattern(width, 9, 1 << c.bits)
                                         : test::MakeTestPattern(width, 9);
    // Fields are positional: depth, RLE, top-down rows, header kind, then bit-field masks.
    BmpOptions options{c.bits, c.rle, c.topDown, c.header, c.bitFields};
    auto decoded = Load(ImageKind::BMP, MakeBmp(picture, options));
    ASSERT_NE(decoded, nullptr) << width;
    EXPECT_TRUE(SamePixels(*decoded, picture)) << width;
  }
}

// Covers each depth with the plain Info header, plus top-down rows, bit fields with V4 and V5
// headers, the small Core header, and RLE8, RLE4 and RLE under V5.
INSTANTIATE_TEST_SUITE_P(Depths, BmpRoundTrip,
                         testing::Values(BmpCase{1, BmpHeader::Info, false, false, false},
                                         BmpCase{4, BmpHeader::Info, false, false, false},
                                         BmpCase{8, BmpHeader::Info, true, false, false},
                                         BmpCase{16, BmpHeader::Info, false, false, false},
                                         BmpCase{16, BmpHeader::Info, false, false, true},
                                         BmpCase{24, BmpHeader::Info, false, false, false},
                                         BmpCase{24, BmpHeader::Info, true, false, false},
                                         BmpCase{32, BmpHeader::Info, false, false, false},
                                         BmpCase{32, BmpHeader::V5, true, false, true},
                                         BmpCase{16, BmpHeader::V4, false, false, true},
                                         BmpCase{1, BmpHeader::Core, false, false, false},
                                         BmpCase{8, BmpHeader::Core, false, false, false},
                                         BmpCase{24, BmpHeader::Core, false, false, false},
                                         BmpCase{8, BmpHeader::Info, false, true, false},
                                         BmpCase{4, BmpHeader::Info, false, true, false},
                                         BmpCase{8, BmpHeader::V5, false, true, false}));

TEST(BmpDecoder, BitFieldMasksOfAnyWidthAreScaledToEightBits) {
  const Bitmap picture = test::MakeTestPattern(5, 4);
  // Three 10-bit masks fill the low 30 of 32 bits, so the decoder has to scale 10-bit channels
  // down to 8.
  BmpOptions options{32, false, false, BmpHeader::Info, true, 0x3FF00000, 0x000FFC00, 0x3FF};
  auto decoded = Load(ImageKind::BMP, MakeBmp(picture, options));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(SamePixels(*decoded, picture));
  // 5-bit 16 is just above half of 31.
  auto grey = Load(ImageKind::BMP, test::MakeBmpWithData(1, 1, 16, test::kBmpRgb, {},
                                                         std::string("\x10\x42\0\0", 4)));
  ASSERT_NE(grey, nullptr);
  // Scaling 16 from a 0 to 31 range to 0 to 255 gives 16 * 255 / 31 = 131.6, rounded to 132.
  EXPECT_EQ(grey->PixelColor(0, 0), MakeColor(132, 132, 132));
}

TEST(BmpDecoder, RleEscapesAndDamagedRuns) {
  // Palette entry 0 is also the colour of every pixel the stream never draws, which the red checks
  // below rely on.
  const std::vector<TColor> palette = {0x0000FF, 0x00FF00, 0xFF0000};
  // Bottom-up 4 x 3: row 0 "1 1 2", end of line, delta (+1, +1), four
  // absolute "2" (one past the width), end of bitmap.
  const std::string stream(
      "\x02\x01\x01\x02\x00\x00\x00\x02\x01\x01\x00\x04\x02\x02\x02\x02"
      "\x00\x01",
      18);
  auto bitmap =
      Load(ImageKind::BMP, test::MakeBmpWithData(4, 3, 8, test::kBmpRle8, palette, stream));
  ASSERT_NE(bitmap, nullptr);
  const TColor red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
  EXPECT_EQ(bitmap->PixelColor(0, 2), green);
  EXPECT_EQ(bitmap->PixelColor(2, 2), blue);
  // The four absolute bytes overrun the 4-pixel width; the fourth must not wrap onto another row
  // or spill past the buffer.
  EXPECT_EQ(bitmap->PixelColor(3, 2), red);  // never drawn: entry 0
  EXPECT_EQ(bitmap->PixelColor(0, 1), red);  // skipped by the end of line
  EXPECT_EQ(bitmap->PixelColor(0, 0), red);  // skipped by the delta
  EXPECT_EQ(bitmap->PixelColor(1, 0), blue);
  EXPECT_EQ(bitmap->PixelColor(3, 0), blue);
  // A stream cut short keeps what it drew.
  auto cut = Load(ImageKind::BMP,
                  test::MakeBmpWithData(4, 3, 8, test::kBmpRle8, palette, stream.substr(0, 3)));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->PixelColor(1, 2), green);
  // The stream was cut after only two pixels of its first run, so the third pixel keeps entry 0.
  EXPECT_EQ(cut->PixelColor(2, 2), red);
  // An index past the palette is black, not a read past it.
  auto stray = Load(ImageKind::BMP, test::MakeBmpWithData(2, 1, 8, test::kBmpRle8, palette,
                                                          std::string("\x02\xC8\x00\x01", 4)));
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->PixelColor(1, 0), kColorBlack);
}

TEST(BmpDecoder, RefusesBrokenHeadersAndMissingPixels) {
  // An 8-bit, 16-colour BMP whose header fields are patched one at a time below.
  const std::string good = MakeBmp(test::MakeTestPattern(6, 5, 16), {8});
  ASSERT_NE(Load(ImageKind::BMP, good), nullptr);
  // Each call copies the good file and overwrites a single 32-bit field, so every refusal below
  // comes from that one field alone.
  auto patched = [&](std::size_t offset, std::uint32_t value) {
    std::string bytes = good;
    test::PutUint32(bytes, offset, value);
    return Load(ImageKind::BMP, bytes);
  };
  EXPECT_EQ(patched(test::kBmpWidthOffset, 0), nullptr);
  EXPECT_EQ(patched(test::kBmpHeightOffset, 0), nullptr);
  // Only the top bit of the width is set.
  EXPECT_EQ(patched(test::kBmpWidthOffset, 0x80000000u), nullptr);
  EXPECT_EQ(patched(test::kBmpHeaderSizeOffset, 99), nullptr);
  EXPECT_EQ(patched(test::kBmpCompressionOffset, 4), nullptr);               // JPEG inside
  // RLE4 is declared on an 8-bit picture; the two must match.
  EXPECT_EQ(patched(test::kBmpCompressionOffset, test::kBmpRle4), nullptr);  // wrong depth
  std::string depth = good;
  // 7 bits per pixel is not a valid BMP depth.
  test::PutUint16(depth, test::kBmpBitCountOffset, 7);
  EXPECT_EQ(Load(ImageKind::BMP, depth), nullptr);
  // Sizes beyond the limit are refused before any allocation, even when the
  // product overflows 32 bits.
  EXPECT_EQ(patched(test::kBmpHeightOffset, 20000), nullptr);
  std::string huge = good;
  test::PutUint32(huge, test::kBmpWidthOffset, 20000);
  test::PutUint32(huge, test::kBmpHeightOffset, 20000);
  EXPECT_EQ(Load(ImageKind::BMP, huge), nullptr);
  // The same oversize header is also refused when it claims RLE8.
  test::PutUint32(huge, test::kBmpCompressionOffset, test::kBmpRle8);
  EXPECT_EQ(Load(ImageKind::BMP, huge), nullptr);
  // Within the limit, a few RLE bytes claiming a huge picture are a bomb too,
  // while a sparse one of ordinary size still loads.
  const std::string endOfBitmap("\x00\x01", 2);
  // Two bytes claiming 15000 x 15000 would force a huge allocation for a tiny input.
  EXPECT_EQ(Load(ImageKind::BMP,
                 test::MakeBmpWithData(15000, 15000, 8, test::kBmpRle8, {0xFF}, endOfBitmap)),
            nullptr);
  auto sparse = Load(ImageKind::BMP,
                     test::MakeBmpWithData(1000, 1000, 8, test::kBmpRle8, {0xFF}, endOfBitmap));
  ASSERT_NE(sparse, nullptr);
  // Nothing was drawn, so the far corner holds palette entry 0, the 0xFF given as the only colour.
  EXPECT_EQ(sparse->PixelColor(999, 999), 0xFFu);
  // A palette count past the file is cut, not read.
  EXPECT_NE(patched(test::kBmpColorsUsedOffset, 0xFFFFFFFF), nullptr);
  // Uncompressed rows missing: none.
  EXPECT_EQ(Load(ImageKind::BMP, good.substr(0, good.size() - 9)), nullptr);
}

TEST(BmpDecoder, SurvivesTruncationAndCorruption) {
  // Covers each depth, RLE at 4 and 8 bits, 16-bit bit fields, a V5 header and a Core header.
  for (const BmpOptions& options :
       {BmpOptions{1}, BmpOptions{4, true}, BmpOptions{8, true}, BmpOptions{16, false, true},
        BmpOptions{32, false, false, BmpHeader::V5, true},
        BmpOptions{8, false, false, BmpHeader::Core}}) {
    const std::string bytes = MakeBmp(test::MakeTestPattern(19, 7, 2), options);
    // The first 140 bytes cover the headers, palette and first rows of each variant.
    ExpectSurvivesDamage(ImageKind::BMP, bytes, 140);
  }
}

// ---- ICO ----

TEST(IcoDecoder, TakesTheLargestBitmapEntryAndDrawsItsMaskOverWhite) {
  // IcoImage fields are positional: picture, per-pixel transparency (empty means none), then
  // depth.
  test::IcoImage small{test::MakeTestPattern(16, 16), {}, 24};
  // The 8-bit image is the larger one, so it is chosen by size even though the small one has more
  // bits per pixel.
  test::IcoImage large{test::MakeTestPattern(32, 32, 200), {}, 8};
  large.transparent.assign(32 * 32, false);
  // Marks pixels (i, i), indexed as row * 32 + column.
  for (int i = 0; i < 32; ++i) large.transparent[i * 32 + i] = true;  // the diagonal
  auto icon = Load(ImageKind::ICO, test::MakeIco({small, large}));
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->Width(), 32);
  ASSERT_EQ(icon->Height(), 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Transparent pixels come out white; all others keep the large image's colour.
      const TColor expected = x == y ? kColorWhite : large.picture.PixelColor(x, y);
      ASSERT_EQ(icon->PixelColor(x, y), expected) << x << "," << y;
    }
  }
}

TEST(IcoDecoder, EveryDepthAndTheAlphaChannel) {
  for (int bits : {1, 4, 8, 24, 32}) {
    // Palette depths get one colour fewer than they can hold: 1, 15 or 255.
    test::IcoImage image{test::MakeTestPattern(9, 5, bits <= 8 ? (1 << bits) - 1 : 256), {}, bits};
    image.transparent.assign(45, false);
    // In a 9-pixel-wide picture, index 3 is pixel (3, 0) and index 44 = 4 * 9 + 8 is pixel (8, 4),
    // which the lines below set to white.
    image.transparent[3] = image.transparent[44] = true;
    Bitmap expected = image.picture;
    expected.SetPixelColor(3, 0, kColorWhite);
    expected.SetPixelColor(8, 4, kColorWhite);
    auto icon = Load(ImageKind::ICO, test::MakeIco({image}));
    ASSERT_NE(icon, nullptr) << bits;
    EXPECT_TRUE(SamePixels(*icon, expected)) << bits;
  }
}

TEST(IcoDecoder, BlendsPartialAlphaAndInvertsWhereMaskAndColourMeet) {
  // One pixel; its colour bytes follow the 6 + 16 byte directory and the
  // 40-byte header, the mask follows the colour row.
  const std::size_t pixel = 6 + 16 + 40;
  std::string alpha = test::MakeIco({test::IcoImage{test::MakeTestPattern(1, 1), {}, 32}});
  // The 4-byte pixel is replaced after the file is built, so the decoder reads a pixel the writer
  // did not make.
  alpha.replace(pixel, 4, std::string("\x00\x00\xFF\x80", 4));  // red at alpha 128
  auto blended = Load(ImageKind::ICO, alpha);
  ASSERT_NE(blended, nullptr);
  // Blending over white gives green and blue 255 * (255 - 128) / 255 = 127, while red stays 255.
  EXPECT_EQ(blended->PixelColor(0, 0), MakeColor(255, 127, 127));
  std::string inverted = test::MakeIco({test::IcoImage{test::MakeTestPattern(1, 1), {}, 24}});
  inverted.replace(pixel, 3, std::string("\x10\x20\x30", 3));
  // A one-pixel 24-bit row is 3 bytes padded to 4, so the mask row starts at pixel + 4. Its top
  // bit is this pixel's mask bit.
  inverted[pixel + 4] = '\x80';
  auto drawn = Load(ImageKind::ICO, inverted);
  ASSERT_NE(drawn, nullptr);
  // Each channel is 0xFF minus a stored byte, taken in reverse order: 0xFF - 0x30 = 0xCF for red.
  EXPECT_EQ(drawn->PixelColor(0, 0), MakeColor(0xCF, 0xDF, 0xEF));
}

TEST(IcoDecoder, SkipsPngEntries) {
  // The trailing true stores this 64 x 64 entry as PNG. It is the largest entry, yet it is not
  // chosen.
  test::IcoImage png{test::MakeTestPattern(64, 64), {}, 32, true};
  test::IcoImage bitmap{test::MakeTestPattern(16, 16), {}, 24};
  auto icon = Load(ImageKind::ICO, test::MakeIco({png, bitmap}));
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(SamePixels(*icon, bitmap.picture));
  // With no BMP entry left, or no entry at all, there is no picture.
  EXPECT_EQ(Load(ImageKind::ICO, test::MakeIco({png})), nullptr);
  EXPECT_EQ(Load(ImageKind::ICO, test::MakeIco({})), nullptr);
}

TEST(IcoDecoder, ADamagedEntryGivesWayToTheNextAndDamageNeverCrashes) {
  test::IcoImage small{test::MakeTestPattern(8, 8), {}, 24};
  test::IcoImage large{test::MakeTestPattern(16, 16), {}, 24};
  std::string bytes = test::MakeIco({small, large});
  // The 6-byte header and the first 16-byte entry come first, and the offset field sits 12 bytes
  // into an entry, so this points the large image far past the file.
  test::PutUint32(bytes, 6 + 16 + 12, 0x7FFFFFF0);  // the large entry's offset
  auto icon = Load(ImageKind::ICO, bytes);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(SamePixels(*icon, small.picture));
  // All 78 pixels of the 13 x 6 picture are masked, so the AND mask takes part in the damage run.
  test::IcoImage masked{test::MakeTestPattern(13, 6, 15), std::vector<bool>(78, true), 4};
  ExpectSurvivesDamage(ImageKind::ICO, test::MakeIco({small, masked}), 120);
}

// ---- GIF ----

test::GifFrame Frame(int left, int top, int width, int height, std::vector<std::uint8_t> indices,
                     std::vector<TColor> palette = {}) {
  test::GifFrame frame;
  // Frame places a block of palette indices at a position on the screen, in row-major order.
  frame.left = left, frame.top = top, frame.width = width, frame.height = height;
  frame.indices = std::move(indices);
  frame.palette = std::move(palette);
  return frame;
}

TEST(GifDecoder, InterlacedRowsComeBackInPlace) {
  // Heights from 1 to 17 include pictures where later interlace passes are empty or hold a single
  // row.
  for (int height : {1, 2, 3, 4, 5, 8, 9, 13, 17}) {
    const Bitmap picture = test::MakeTestPattern(7, height, 64);
    for (bool interlaced : {false, true}) {
      auto decoded = Load(ImageKind::GIF, test::MakeGif(test::GifFromBitmap(picture, interlaced)));
      ASSERT_NE(decoded, nullptr) << height;
      EXPECT_TRUE(SamePixels(*decoded, picture)) << height << " " << interlaced;
    }
  }
}

TEST(GifDecoder, FirstFrameOnTheScreenWithTransparencyWhite) {
  test::GifPicture gif;
  gif.screenWidth = 10, gif.screenHeight = 6;
  gif.palette = {0x0000FF, 0x00FF00, 0xFF0000};
  // The frame sits at (3, 2) and is 3 x 2. Its first row holds indices 0, 1, 2 and its second
  // holds 2, 1, 0.
  test::GifFrame first = Frame(3, 2, 3, 2, {0, 1, 2, 2, 1, 0});
  first.transparentIndex = 1;
  // A second frame fills the screen with index 2. If it were drawn, no pixel would be white.
  test::GifFrame second = Frame(0, 0, 10, 6, std::vector<std::uint8_t>(60, 2));
  gif.frames = {first, second};
  auto decoded = Load(ImageKind::GIF, test::MakeGif(gif));
  ASSERT_NE(decoded, nullptr);
  ASSERT_EQ(decoded->Width(), 10);
  ASSERT_EQ(decoded->Height(), 6);
  EXPECT_EQ(decoded->PixelColor(3, 2), 0x0000FFu);
  EXPECT_EQ(decoded->PixelColor(4, 2), kColorWhite);  // transparent
  EXPECT_EQ(decoded->PixelColor(5, 3), 0x0000FFu);
  // (3, 3) is the second row's first index, 2, which is the third palette colour.
  EXPECT_EQ(decoded->PixelColor(3, 3), 0xFF0000u);
  EXPECT_EQ(decoded->PixelColor(0, 0), kColorWhite);  // outside the frame
  EXPECT_EQ(decoded->PixelColor(9, 5), kColorWhite);
}

TEST(GifDecoder, LocalPaletteAndAFrameLargerThanTheScreen) {
  test::GifPicture gif;
  gif.screenWidth = 2, gif.screenHeight = 2;
  gif.palette = {kColorBlack, kColorBlack};
  // The frame starts at x = 1 and is 3 wide on a 2-wide screen, so the picture grows to 1 + 3 = 4
  // columns. Its own palette replaces the all-black global one.
  test::GifFrame frame = Frame(1, 0, 3, 1, {0, 1, 0}, {0x123456, 0x654321});
  gif.frames = {frame};
  auto decoded = Load(ImageKind::GIF, test::MakeGif(gif));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->Width(), 4);
  // Column 2 is the frame's second pixel, index 1 of the local palette.
  EXPECT_EQ(decoded->PixelColor(2, 0), 0x654321u);
  EXPECT_EQ(decoded->PixelColor(3, 0), 0x123456u);
}

TEST(GifDecoder, LaterFramesAreNeverRead) {
  test::GifPicture gif = test::GifFromBitmap(test::MakeTestPattern(6, 4, 4));
  std::string bytes = test::MakeGif(gif);
  bytes.pop_back();  // the trailer
  // Garbage where the next record would be: reading on would fail.
  auto decoded = Load(ImageKind::GIF, bytes + std::string(50, '\x55'));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(SamePixels(*decoded, test::MakeTestPattern(6, 4, 4)));
}

TEST(GifDecoder, RefusesHugeAndDamagedFiles) {
  test::GifPicture gif;
  // The screen size alone is refused even though the one frame is 2 x 1.
  gif.screenWidth = 65535, gif.screenHeight = 65535;
  gif.palette = {kColorBlack, kColorWhite};
  gif.frames = {Frame(0, 0, 2, 1, {0, 1})};
  EXPECT_EQ(Load(ImageKind::GIF, test::MakeGif(gif)), nullptr);
  // A small file claiming a large image fails on its missing rows.
  std::string bytes = test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(8, 8, 4)));
  const std::size_t desc = bytes.find('\x2C');
  ASSERT_NE(desc, std::string::npos);
  // An image descriptor holds, after its separator byte, left and top, then width at +5 and height
  // at +7, each 16 bits.
  test::PutUint16(bytes, desc + 5, 16000);
  test::PutUint16(bytes, desc + 7, 16000);
  EXPECT_EQ(Load(ImageKind::GIF, bytes), nullptr);
  test::GifPicture masked = test::GifFromBitmap(test::MakeTestPattern(11, 9, 30), true);
  masked.frames[0].transparentIndex = 3;
  ExpectSurvivesDamage(ImageKind::GIF, test::MakeGif(masked), 200);
}

// ---- JPEG ----

TEST(JpegDecoder, ColourSpacesComeOutAsColour) {
  // The tolerances below allow for lossy compression at quality 95.
  const Bitmap photo = test::MakePhotoLikePicture(40, 24);
  auto baseline = Load(ImageKind::JPEG, test::MakeJpeg(photo, {95}));
  ASSERT_NE(baseline, nullptr);
  EXPECT_LE(test::MaxChannelDifference(*baseline, photo), 40);
  // Progressive scans carry the same coefficients.
  auto progressive = Load(ImageKind::JPEG, test::MakeJpeg(photo, {95, true}));
  ASSERT_NE(progressive, nullptr);
  // Progressive and baseline scans must give identical pixels, not just similar ones.
  EXPECT_TRUE(SamePixels(*progressive, *baseline));
  for (auto color : {test::JpegColor::Cmyk, test::JpegColor::Ycck}) {
    auto decoded = Load(ImageKind::JPEG, test::MakeJpeg(photo, {95, false, color}));
    ASSERT_NE(decoded, nullptr);
    EXPECT_LE(test::MaxChannelDifference(*decoded, photo), 48);
  }
  auto grey = Load(ImageKind::JPEG, test::MakeJpeg(photo, {95, false, test::JpegColor::Grey}));
  ASSERT_NE(grey, nullptr);
  for (int y = 0; y < grey->Height(); ++y) {
    for (int x = 0; x < grey->Width(); ++x) {
      const TColor c = grey->PixelColor(x, y);
      // A grey JPEG has one channel, copied into all three.
      ASSERT_TRUE(RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c));
    }
  }
}

// A quick decode comes out at the smallest halving that still covers the
// long side asked for, turned as the picture is meant; never enlarged.
TEST(JpegDecoder, ScaledDecodingCoversTheLongSideAskedFor) {
  // Orientation 6 turns the stored 800 x 600 picture into an upright 600 x 800.
  const std::string stored =
      test::MakeJpegWithExif(test::MakePhotoLikePicture(800, 600), test::MakeExifOrientationBlock(6));
  const struct {
    int minLongSide, width, height;
  } cases[] = {{0, 600, 800},   {100, 75, 100},  {101, 150, 200},
                 {300, 300, 400}, {401, 600, 800}, {5000, 600, 800}};
  for (const auto& c : cases) {
    Bitmap picture;
    ASSERT_TRUE(
        DecodeImageInto(ImageKind::JPEG, stored, picture, kColorWhite, nullptr, c.minLongSide));
    EXPECT_EQ(picture.Width(), c.width) << c.minLongSide;
    EXPECT_EQ(picture.Height(), c.height) << c.minLongSide;
    // The picture's own size, upright, whatever scale it came out at.
    int width = 0, height = 0;
    FullSizeOf(ImageKind::JPEG, stored, picture, width, height);
    // Packing width and height into one number checks both in one comparison and prints both on
    // failure.
    EXPECT_EQ(width * 10000 + height, 600 * 10000 + 800) << c.minLongSide;
  }
}

TEST(JpegDecoder, ATruncatedFileKeepsItsSizeAndTheRowsDecodedBeforeTheCut) {
  const Bitmap photo = test::MakePhotoLikePicture(32, 160);
  const std::string bytes = test::MakeJpeg(photo, {90});
  auto full = Load(ImageKind::JPEG, bytes);
  ASSERT_NE(full, nullptr);
  // Keeping 60% of the bytes leaves some rows decoded and others missing.
  auto cut = Load(ImageKind::JPEG, bytes.substr(0, bytes.size() * 6 / 10));
  ASSERT_NE(cut, nullptr);
  ASSERT_EQ(cut->Width(), 32);
  ASSERT_EQ(cut->Height(), 160);
  // Rows are either as in the whole file or white, and the white ones follow.
  const std::size_t stride = cut->Stride();
  int firstWhite = -1;
  for (int y = 0; y < 160; ++y) {
    const bool same = std::equal(cut->Row(y), cut->Row(y) + stride, full->Row(y));
    const bool white =
        std::all_of(cut->Row(y), cut->Row(y) + stride, [](auto v) { return v == 255; });
    ASSERT_TRUE(same || white) << y;
    if (white && firstWhite < 0) firstWhite = y;
    // Once a white row appears, every later row must be white too.
    if (firstWhite >= 0) {
      ASSERT_TRUE(white) << y;
    }
  }
  // These bounds show the cut fell partway through: some rows came through and some were lost.
  EXPECT_GT(firstWhite, 8);
  EXPECT_LT(firstWhite, 150);
}

TEST(JpegDecoder, RefusesHugeSizesAndSurvivesDamage) {
  const Bitmap photo = test::MakePhotoLikePicture(24, 16);
  std::string bytes = test::MakeJpeg(photo);
  const std::size_t sof = bytes.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // In the SOF0 segment, height and width follow the marker, the 2-byte length and the precision
  // byte, at sof + 5 and sof + 7.
  bytes[sof + 5] = bytes[sof + 6] = bytes[sof + 7] = bytes[sof + 8] = '\xFE';  // 65278 x 65278
  EXPECT_EQ(Load(ImageKind::JPEG, bytes), nullptr);
  EXPECT_EQ(Load(ImageKind::JPEG, ""), nullptr);
  EXPECT_EQ(Load(ImageKind::JPEG, "not a jpeg"), nullptr);
  // The first 1000 bytes hold the headers and tables of these small files.
  ExpectSurvivesDamage(ImageKind::JPEG, test::MakeJpeg(photo, {80, true}), 1000);
  ExpectSurvivesDamage(ImageKind::JPEG, test::MakeJpeg(photo, {80, false, test::JpegColor::Ycck}),
                       1000);
}

// ---- JPEG orientation ----

// Which quadrant colour each quadrant of a loaded picture holds, read at the
// quadrant centres (JPEG blurs only the edges between them).
std::vector<TColor> QuadrantsOf(const Bitmap& picture) {
  std::vector<TColor> found;
  for (int q = 0; q < 4; ++q) {
    // q = 0 and 1 read the top quarter line, 2 and 3 the bottom one, going left then right. For 48
    // x 64, q = 1 reads (36, 16).
    const TColor c =
        picture.PixelColor(picture.Width() * (q % 2 == 0 ? 1 : 3) / 4,
                           picture.Height() * (q < 2 ? 1 : 3) / 4);
    TColor nearest = 0;
    int best = 1 << 30;
    // Distance is the sum of the absolute channel differences.
    for (TColor candidate : test::kQuadrantColors) {
      const int d = std::abs(RedOf(c) - RedOf(candidate)) +
                    std::abs(GreenOf(c) - GreenOf(candidate)) +
                    std::abs(BlueOf(c) - BlueOf(candidate));
      if (d < best) best = d, nearest = candidate;
    }
    // A colour within 59 of a candidate is taken as that candidate; otherwise the raw colour is
    // kept so a failure shows what was found.
    found.push_back(best < 60 ? nearest : c);
  }
  return found;
}

const std::vector<TColor> kUpright(std::begin(test::kQuadrantColors),
                                   std::end(test::kQuadrantColors));

TEST(JpegOrientation, EachOfTheEightValuesComesOutUpright) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    // EXIF data can be little-endian (II) or big-endian (MM), and the orientation must be read
    // right either way.
    for (bool bigEndian : {false, true}) {
      // The stored picture is pre-turned so that applying the given orientation gives an upright
      // 48 x 64 picture with the quadrants in kUpright order.
      const Bitmap stored = test::MakeStoredQuadrants(48, 64, orientation);
      auto loaded = Load(ImageKind::JPEG,
                         test::MakeJpegWithExif(
                             stored, test::MakeExifOrientationBlock(orientation, bigEndian)));
      ASSERT_NE(loaded, nullptr) << orientation;
      EXPECT_EQ(loaded->Width(), 48) << orientation;
      EXPECT_EQ(loaded->Height(), 64) << orientation;
      EXPECT_EQ(QuadrantsOf(*loaded), kUpright) << orientation << (bigEndian ? " MM" : " II");
    }
  }
}

TEST(JpegOrientation, OrientationOneAndNoExifGiveTheStoredPixels) {
  const Bitmap photo = test::MakePhotoLikePicture(40, 24);
  auto plain = Load(ImageKind::JPEG, test::MakeJpeg(photo));
  auto tagged =
      Load(ImageKind::JPEG, test::MakeJpegWithExif(photo, test::MakeExifOrientationBlock(1)));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(tagged, nullptr);
  // Orientation 1 means no turn, so the pixels must match exactly.
  EXPECT_TRUE(SamePixels(*plain, *tagged));
  EXPECT_EQ(QuadrantsOf(*Load(ImageKind::JPEG,
                              test::MakeJpeg(test::MakeStoredQuadrants(32, 32, 1)))),
            kUpright);
}

// A block that gives no orientation never fails the picture: it shows as
// stored, and the sanitizer build sees no stray access in libexif's reading.
TEST(JpegOrientation, DamagedExifLoadsAsStored) {
  const Bitmap stored = test::MakeStoredQuadrants(40, 56, 6);  // 56 x 40 as stored
  const std::string good = test::MakeExifOrientationBlock(6);
  std::vector<std::string> damaged;
  // Each cut ends the block partway through its header or IFD0.
  for (std::size_t cut : {6, 10, 14, 16, 24}) damaged.push_back(good.substr(0, cut));
  // IFD0, or the tag's value, past the end of the block.
  std::string far = good;
  test::PutUint32(far, test::kExifIfd0OffsetField, 0x7FFFFFF0);
  damaged.push_back(far);
  damaged.push_back(
      test::MakeExifBlock({{test::kExifOrientationTag, test::kExifShort, 2, 0xFFFFFF00}}));
  // IFD0 naming itself as the next IFD and as its own Exif IFD.
  damaged.push_back(test::MakeExifBlock({{test::kExifIfdPointerTag, test::kExifLong, 1, 8}},
                                        false, 8));
  for (const std::string& block : damaged) {
    auto loaded = Load(ImageKind::JPEG, test::MakeJpegWithExif(stored, block));
    ASSERT_NE(loaded, nullptr) << block.size();
    EXPECT_EQ(loaded->Width(), 56) << block.size();
    EXPECT_EQ(loaded->Height(), 40) << block.size();
  }
  // An IFD0 that loops back to itself but holds the tag is read once.
  auto looped = Load(ImageKind::JPEG,
                     test::MakeJpegWithExif(stored, test::MakeExifBlock(
                         {{test::kExifOrientationTag, test::kExifShort, 1, 6},
                          {test::kExifIfdPointerTag, test::kExifLong, 1, 8}}, true, 8)));
  ASSERT_NE(looped, nullptr);
  // The tag is applied, turning the picture upright, even though the IFD refers back to itself.
  EXPECT_EQ(QuadrantsOf(*looped), kUpright);
  // Random bytes in the JPEG header and the EXIF block behind it.
  ExpectSurvivesDamage(ImageKind::JPEG, test::MakeJpegWithExif(stored, good), 80);
}

TEST(JpegOrientation, ADamagedPictureIsTurnedWithTheRowsItHas) {
  const Bitmap stored = test::MakePhotoLikePicture(160, 32);
  // Orientation 8 turns the 160 x 32 stored picture into 32 x 160.
  const std::string bytes = test::MakeJpegWithExif(stored, test::MakeExifOrientationBlock(8));
  auto cut = Load(ImageKind::JPEG, bytes.substr(0, bytes.size() * 7 / 10));
  ASSERT_NE(cut, nullptr);
  // The cut file still loads and is still turned, so its width and height swap.
  EXPECT_EQ(cut->Width(), 32);
  EXPECT_EQ(cut->Height(), 160);
}

// ---- files ----

TEST(LoadImageFile, KindComesFromTheBytesAndMissingFilesGiveNone) {
  test::TempDir dir;
  const Bitmap picture = test::MakeTestPattern(5, 3);
  const std::string bmp = MakeBmp(picture);
  // The upper-case extension loads the same as a lower-case one would.
  auto loaded = LoadImageFile(dir.Write("A.BMP", bmp));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(SamePixels(*loaded, picture));
  EXPECT_NE(LoadImageFile(dir.Write("photo.JPE", test::MakeJpeg(picture))), nullptr);
  EXPECT_NE(LoadImageFile(dir.Write("a.gif", test::MakeGif(test::GifFromBitmap(picture)))),
            nullptr);
  // A BMP named otherwise is read as what it is; a name no picture has is
  // still no picture.
  EXPECT_NE(LoadImageFile(dir.Write("photo.PNG", bmp)), nullptr);
  EXPECT_NE(LoadImageFile(dir.Write("scan.tif", bmp)), nullptr);
  // A .txt name is refused even though the bytes are a valid BMP.
  EXPECT_EQ(LoadImageFile(dir.Write("notes.txt", bmp)), nullptr);
  EXPECT_EQ(LoadImageFile(dir.Write("empty.jpg", "")), nullptr);
  EXPECT_EQ(LoadImageFile(dir.File("missing.bmp")), nullptr);
  // A directory with a picture's name is not a picture.
  std::filesystem::create_directory(dir.File("folder.bmp"));
  EXPECT_EQ(LoadImageFile(dir.File("folder.bmp")), nullptr);
}

// Loading one picture after another into the same buffers gives each
// picture as LoadImageFile does, whatever was loaded before, and a JPEG no
// larger than the last one takes no new memory.
TEST(LoadImageFileInto, ReusesItsMemoryAndGivesWhatLoadImageFileGives) {
  test::TempDir dir;
  const Bitmap photo = test::MakePhotoLikePicture(160, 120, 3);
  test::JpegOptions grey;
  grey.color = test::JpegColor::Grey;
  test::JpegOptions cmyk;
  cmyk.color = test::JpegColor::Cmyk;
  // A JPEG cut in half must come out the same through both loading routes.
  std::string truncated = test::MakeJpeg(test::MakePhotoLikePicture(200, 160, 4));
  truncated.resize(truncated.size() / 2);
  const std::vector<std::string> paths = {
      dir.Write("big.jpg", test::MakeJpeg(test::MakePhotoLikePicture(200, 160, 5))),
      dir.Write("photo.jpg", test::MakeJpeg(photo)),
      dir.Write("grey.jpg", test::MakeJpeg(photo, grey)),
      dir.Write("cmyk.jpg", test::MakeJpeg(photo, cmyk)),
      dir.Write("cut.jpg", truncated),
      dir.Write("scan.bmp", test::MakeBmp(test::MakeTestPattern(30, 20))),
      dir.Write("tiles.gif", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(12, 9, 16)))),
      dir.Write("photo2.jpg", test::MakeJpeg(photo)),
  };
  TLoadBuffers buffers;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Taken before the load, so the check below can see whether the pixel buffer moved.
    const std::uint8_t* before = buffers.Picture.Pixels().data();
    // Only the last file is checked for keeping the pixel pointer. Earlier loads may reallocate.
    const bool reusable = path.ends_with("photo2.jpg");
    ASSERT_TRUE(LoadImageFileInto(path, buffers));
    const auto alone = LoadImageFile(path);
    ASSERT_TRUE(alone);
    // Whatever was left in the buffers from the file before must not show in the result.
    EXPECT_TRUE(test::SamePixels(buffers.Picture, *alone));
    if (reusable) {
      EXPECT_EQ(buffers.Picture.Pixels().data(), before);
    }
  }
  EXPECT_FALSE(LoadImageFileInto(dir.Write("broken.jpg", "not a picture"), buffers));
  EXPECT_FALSE(LoadImageFileInto(dir.File("missing.jpg"), buffers));
}

TEST(DecodingBytes, ComesFromTheHeader) {
  const std::string jpeg = test::MakeJpeg(test::MakePhotoLikePicture(64, 48));
  // A baseline JPEG needs width * height * 3 bytes: 64 * 48 * 3 = 9216.
  EXPECT_EQ(DecodingBytes(ImageKind::JPEG, jpeg), 64 * 48 * 3);
  test::JpegOptions progressive;
  progressive.progressive = true;
  // A progressive JPEG needs more than the output pixels alone.
  EXPECT_GT(DecodingBytes(ImageKind::JPEG, test::MakeJpeg(test::MakePhotoLikePicture(64, 48),
                                                          progressive)),
            64 * 48 * 3);
  EXPECT_EQ(DecodingBytes(ImageKind::BMP, test::MakeBmp(test::MakeTestPattern(30, 20))),
            30 * 20 * 3);
  // Bytes without a readable header give 0.
  EXPECT_EQ(DecodingBytes(ImageKind::JPEG, "no header"), 0);
  EXPECT_EQ(DecodingBytes(ImageKind::GIF, "GIF"), 0);
}

}  // namespace
}  // namespace zelvora
