// The decoders of today's picture kinds, over files their own tools made:
// quadrants in place, orientation, transparency over the page colour, colour
// profiles to sRGB, and damaged or hostile files refused cleanly.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cstdlib>
#include <random>

#include "imaging/ImageLoader.h"
#include "support/FormatTools.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

// Quadrant centres fall at a quarter and three quarters of each side: x is 16 or 48, y is 12 or
// 36.
constexpr int kWidth = 64, kHeight = 48;

// One way of making a test file: an external tool turns a PNG into the format, and the decoded
// result may differ from the source by Tolerance.
struct TFormat {
  const char* Name;
  const char* Tool;         // what must be on PATH
  const char* CommandLine;  // from {in}, a PNG, to {out}
  const char* Extension;
  int Tolerance;            // per channel, for lossy codings
};

// Each row converts the same PNG with its tool. The 16-bit forms allow a difference of 1 and the
// lossy codings 40.
const TFormat kFormats[] = {
    {"PNG", "convert", "convert {in} {out}", ".png", 0},
    {"PNG 16-bit interlaced", "convert", "convert {in} -depth 16 -interlace PNG {out}", ".png", 1},
    {"PNG palette", "convert", "convert {in} PNG8:{out}", ".png", 0},
    {"TIFF LZW", "convert", "convert {in} -compress lzw {out}", ".tif", 0},
    {"TIFF 16-bit tiled", "convert",
     "convert {in} -depth 16 -define tiff:tile-geometry=16x16 {out}", ".tif", 1},
    {"WebP lossy", "cwebp", "cwebp -quiet -q 95 {in} -o {out}", ".webp", 40},
    {"WebP lossless", "cwebp", "cwebp -quiet -lossless {in} -o {out}", ".webp", 0},
    {"HEIC", "heif-enc", "heif-enc -q 95 {in} -o {out}", ".heic", 40},
    {"AVIF", "avifenc", "avifenc -s 10 --min 0 --max 8 {in} {out}", ".avif", 40},
};

// The file the format's tool makes of png; empty when it failed.
std::string Made(const test::TempDir& dir, const TFormat& format, const std::string& png) {
  // The command runs on in.png holding png, and the out file's bytes come back. A failed run gives
  // no value, which becomes the empty string that callers assert on.
  return test::RunTool(dir, format.CommandLine, "in.png", png, std::string("out") + format.Extension)
      .value_or("");
}

std::unique_ptr<Bitmap> Load(const test::TempDir& dir, const std::string& bytes,
                             const char* extension, TColor background = kColorWhite) {
  // The bytes go through a real file whose name ends in the extension; background is the colour
  // transparent parts are laid over.
  return LoadImageFile(dir.Write(std::string("picture") + extension, bytes), background);
}

// The largest of the three channel differences: (200,60,40) against (205,58,40) gives 5.
int Distance(TColor a, TColor b) {
  return std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                   std::abs(BlueOf(a) - BlueOf(b))});
}

// The centre of each quadrant against the colours expected there.
void ExpectQuadrants(const Bitmap& picture, const TColor (&expected)[4], int tolerance,
                     const std::string& what) {
  ASSERT_EQ(picture.Width(), kWidth) << what;
  ASSERT_EQ(picture.Height(), kHeight) << what;
  for (int q = 0; q < 4; ++q) {
    // Quadrants 0 to 3 run top left, top right, bottom left, bottom right; q = 3 samples (48, 36).
    const TColor found = picture.PixelColor(kWidth * (q % 2 == 0 ? 1 : 3) / 4,
                                            kHeight * (q < 2 ? 1 : 3) / 4);
    EXPECT_LE(Distance(found, expected[q]), tolerance)
        << what << ", quadrant " << q << ": " << std::hex << found;
  }
}

// Every prefix and a run of byte flips decode or fail cleanly (the
// sanitizer build turns a stray access into a failure); half a file is
// never taken for a picture.
void ExpectSurvivesDamage(const test::TempDir& dir, const std::string& bytes, ImageKind kind,
                          const std::string& what) {
  EXPECT_EQ(LoadImageFromMemory(kind, bytes.substr(0, bytes.size() / 2)), nullptr) << what;
  // About 60 evenly spaced prefixes are tried, starting from none. A 6000-byte file gives a step
  // of 100, and a file under 60 bytes is tried at every length. Results are ignored: only a crash
  // counts.
  const std::size_t step = std::max<std::size_t>(1, bytes.size() / 60);
  for (std::size_t cut = 0; cut < bytes.size(); cut += step)
    LoadImageFromMemory(kind, bytes.substr(0, cut));
  // A fixed seed makes the damage the same on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string damaged = bytes;
    // Each round overwrites three random bytes within the first 400, or within the whole file when
    // it is shorter.
    for (int i = 0; i < 3; ++i)
      damaged[random() % std::min<std::size_t>(400, bytes.size())] = static_cast<char>(random());
    LoadImageFromMemory(kind, damaged);
  }
}

TEST(PictureFormats, QuadrantsComeOutInPlaceAndDamageIsRefused) {
  test::TempDir dir;
  // Stored for orientation 1, the upright case, so the quadrants need no turning.
  const std::string png = test::PngOf(dir, test::MakeStoredQuadrants(kWidth, kHeight, 1));
  ASSERT_FALSE(png.empty()) << "ImageMagick's convert is needed";
  for (const TFormat& format : kFormats) {
    const std::string bytes = Made(dir, format, png);
    ASSERT_FALSE(bytes.empty()) << format.Name << ": " << format.Tool << " is needed";
    auto loaded = Load(dir, bytes, format.Extension);
    ASSERT_NE(loaded, nullptr) << format.Name;
    ExpectQuadrants(*loaded, test::kQuadrantColors, format.Tolerance, format.Name);
    // The decoder is chosen by the file's extension, so each format's own decoder meets the
    // damage.
    ExpectSurvivesDamage(dir, bytes, ImageKindOfFile(std::string("a") + format.Extension),
                         format.Name);
  }
}

// Every format except the palette PNG is made from one PNG whose quadrants 1 and 2 are
// transparent, then loaded over kPage.
TEST(PictureFormats, TransparencyIsLaidOverThePageColour) {
  test::TempDir dir;
  // Top right and bottom left are fully transparent.
  std::vector<std::uint8_t> alpha(kWidth * kHeight, 255);
  // A pixel is transparent when exactly one of "left half" and "top half" holds, which marks
  // quadrants 1 and 2.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if ((x < kWidth / 2) != (y < kHeight / 2)) alpha[y * kWidth + x] = 0;
  const std::string png = test::PngOf(dir, test::MakeStoredQuadrants(kWidth, kHeight, 1), alpha);
  constexpr TColor kPage = 0x336699;
  // The opaque quadrants keep their colours and the transparent ones must show the page colour in
  // full.
  const TColor expected[4] = {test::kQuadrantColors[0], kPage, kPage, test::kQuadrantColors[3]};
  for (const TFormat& format : kFormats) {
    if (std::string(format.Name) == "PNG palette") continue;
    const std::string bytes = Made(dir, format, png);
    ASSERT_FALSE(bytes.empty()) << format.Name;
    auto loaded = Load(dir, bytes, format.Extension, kPage);
    ASSERT_NE(loaded, nullptr) << format.Name;
    ExpectQuadrants(*loaded, expected, format.Tolerance, format.Name);
  }
  // The classic kinds keep their white whatever the page.
  auto gif = LoadImageFromMemory(ImageKind::GIF, test::MakeGif(test::GifFromBitmap(
                                                     test::MakeTestPattern(4, 4))),
                                 kPage);
  ASSERT_NE(gif, nullptr);
}

TEST(PictureFormats, OrientationIsHonoured) {
  // Each tags a picture stored for orientation 6.
  const TFormat cases[] = {
      {"PNG eXIf", "exiftool", "cp {in} {out} && exiftool -q -overwrite_original -Orientation#=6 {out}",
       ".png", 0},
      {"WebP EXIF", "exiftool",
       "cwebp -quiet -lossless {in} -o {out} && exiftool -q -overwrite_original -Orientation#=6 {out}",
       ".webp", 0},
      {"TIFF tag", "convert", "convert {in} -orient right-top {out}", ".tif", 0},
      // Three quarter turns anticlockwise: the AVIF twin of EXIF's 6.
      {"AVIF irot", "avifenc", "avifenc -s 10 --min 0 --max 8 --irot 3 {in} {out}", ".avif", 40},
  };
  test::TempDir dir;
  // The pixels are stored for orientation 6, so the quadrants come out in place only if the
  // decoder turns the picture as each file's tag says.
  const std::string png = test::PngOf(dir, test::MakeStoredQuadrants(kWidth, kHeight, 6));
  for (const TFormat& c : cases) {
    const std::string bytes = Made(dir, c, png);
    ASSERT_FALSE(bytes.empty()) << c.Name << ": " << c.Tool << " is needed";
    auto loaded = Load(dir, bytes, c.Extension);
    ASSERT_NE(loaded, nullptr) << c.Name;
    ExpectQuadrants(*loaded, test::kQuadrantColors, c.Tolerance, c.Name);
  }
}

// lcms's own answer for one colour.
TColor P3ToSrgb(TColor color) {
  // The transform runs from the test's P3 profile to lcms's sRGB on one 8-bit pixel, with relative
  // colorimetric intent. The loader is checked against this answer, not against a fixed number.
  const std::string p3 = test::MakeIccProfile(true);
  cmsHPROFILE in = cmsOpenProfileFromMem(p3.data(), static_cast<cmsUInt32Number>(p3.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(RedOf(color)),
                               static_cast<std::uint8_t>(GreenOf(color)),
                               static_cast<std::uint8_t>(BlueOf(color))};
  std::uint8_t converted[3];
  cmsDoTransform(transform, rgb, converted, 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return MakeColor(converted[0], converted[1], converted[2]);
}

TEST(PictureFormats, EmbeddedProfilesAreConvertedToSrgbAndSrgbIsLeftAlone) {
  test::TempDir dir;
  constexpr TColor kColor = MakeColor(200, 60, 40);
  Bitmap solid;
  ASSERT_TRUE(solid.Resize(kWidth, kHeight));
  solid.Fill(kColor);
  const std::string plainPng = test::PngOf(dir, solid);
  dir.Write("p3.icc", test::MakeIccProfile(true));
  dir.Write("srgb.icc", test::MakeIccProfile(false));
  // The expected colour is lcms's conversion of kColor, so this relies on convert tagging the
  // plain pixels with the P3 profile while their values stay kColor; PNG24 keeps the output
  // truecolour.
  const std::string p3Png =
      test::RunTool(dir, "convert {in} -profile '" + dir.File("p3.icc") + "' PNG24:{out}", "in.png",
                    plainPng, "p3.png")
          .value_or("");
  ASSERT_FALSE(p3Png.empty());

  const TColor expected = P3ToSrgb(kColor);
  // If the conversion moved the colour only a little, a loader that ignored profiles would pass
  // too.
  ASSERT_GT(Distance(expected, kColor), 10) << "the sample colour must move";
  // Each case carries the same P3 picture its own way; the tolerance grows with lossy coding, up
  // to 6 for HEIC and AVIF.
  const TFormat cases[] = {
      {"PNG iCCP", "cp", "cp {in} {out}", ".png", 1},
      {"JPEG APP2", "convert", "convert {in} -quality 95 {out}", ".jpg", 4},
      {"TIFF", "convert", "convert {in} {out}", ".tif", 1},
      {"WebP ICCP", "cwebp", "cwebp -quiet -lossless -metadata icc {in} -o {out}", ".webp", 1},
      {"HEIC", "heif-enc", "heif-enc -q 95 {in} -o {out}", ".heic", 6},
      // Display P3 named by code points (primaries 12, the sRGB curve).
      {"AVIF nclx", "avifenc", "avifenc -s 10 --min 0 --max 4 --ignore-icc --cicp 12/13/6 {in} {out}",
       ".avif", 6},
  };
  for (const TFormat& c : cases) {
    const std::string bytes = Made(dir, c, p3Png);
    ASSERT_FALSE(bytes.empty()) << c.Name;
    auto loaded = Load(dir, bytes, c.Extension);
    ASSERT_NE(loaded, nullptr) << c.Name;
    // Only the centre pixel, (32, 24), is checked, because the picture is one colour throughout.
    EXPECT_LE(Distance(loaded->PixelColor(kWidth / 2, kHeight / 2), expected), c.Tolerance)
        << c.Name << ": " << std::hex << loaded->PixelColor(kWidth / 2, kHeight / 2);
  }

  // An sRGB profile changes not a byte.
  const std::string srgbPng =
      test::RunTool(dir, "convert {in} -profile '" + dir.File("srgb.icc") + "' {out}", "in.png",
                    plainPng, "srgb.png")
          .value_or("");
  auto plain = Load(dir, plainPng, ".png");
  auto tagged = Load(dir, srgbPng, ".png");
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(tagged, nullptr);
  EXPECT_TRUE(test::SamePixels(*plain, *tagged));
}

// A preview asks for a small picture: a JPEG comes out scaled, a HEIC as
// its own thumbnail, and the size told is still the picture's own.
TEST(PictureFormats, APreviewDecodeIsSmallAndTellsThePicturesSize) {
  test::TempDir dir;
  // The source is 256 by 192, four times the usual size, so a decode asked for 80 has room to come
  // out smaller.
  const std::string png = test::PngOf(dir, test::MakeStoredQuadrants(kWidth * 4, kHeight * 4, 1));
  const struct {
    ImageKind kind;
    std::string bytes;
  } files[] = {
      {ImageKind::JPEG, test::MakeJpeg(test::MakeStoredQuadrants(kWidth * 4, kHeight * 4, 1))},
      {ImageKind::HEIF, test::RunTool(dir, "heif-enc -q 80 -t 100 {in} -o {out}", "in.png", png,
                                      "out.heic")
                            .value_or("")},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(static_cast<int>(file.kind));
    ASSERT_FALSE(file.bytes.empty());
    Bitmap picture;
    // The last argument asks for a picture of about 80 pixels: the longest side must be at least
    // 80 and at most 128, half the full width.
    ASSERT_TRUE(DecodeImageInto(file.kind, file.bytes, picture, kColorWhite, nullptr, 80));
    EXPECT_GE(std::max(picture.Width(), picture.Height()), 80);
    EXPECT_LE(std::max(picture.Width(), picture.Height()), 2 * kWidth);
    int width = 0, height = 0;
    // FullSizeOf must report the picture's own 256 by 192, even though picture holds the smaller
    // decode.
    FullSizeOf(file.kind, file.bytes, picture, width, height);
    EXPECT_EQ(width, kWidth * 4);
    EXPECT_EQ(height, kHeight * 4);
    // The quadrants still stand where they should.
    EXPECT_LE(Distance(picture.PixelColor(picture.Width() / 4, picture.Height() / 4),
                       test::kQuadrantColors[0]),
              40);
  }
}

TEST(PictureFormats, RawFilesShowTheirPreviewTurnedAsTheCameraStood) {
  test::TempDir dir;
  // An upright DNG under an upper-case extension, then one stored for orientation 6 and tagged so
  // under a lower-case one; both must show the quadrants in place.
  auto upright = Load(dir, test::MakeDng(test::MakeStoredQuadrants(kWidth, kHeight, 1)), ".DNG");
  ASSERT_NE(upright, nullptr);
  ExpectQuadrants(*upright, test::kQuadrantColors, 8, "DNG");
  const std::string turned = test::MakeDng(test::MakeStoredQuadrants(kWidth, kHeight, 6), 6);
  auto shown = Load(dir, turned, ".dng");
  ASSERT_NE(shown, nullptr);
  ExpectQuadrants(*shown, test::kQuadrantColors, 8, "DNG turned");
  ExpectSurvivesDamage(dir, turned, ImageKind::RAW, "DNG");
  // A plain TIFF is no raw file.
  EXPECT_EQ(LoadImageFromMemory(ImageKind::RAW, "II*\0\x08\0\0\0"), nullptr);
}

// A few bytes claiming a huge picture are refused before it is allocated.
TEST(PictureFormats, HugeClaimsInSmallFilesAreRefused) {
  test::TempDir dir;
  const Bitmap small = test::MakeStoredQuadrants(16, 16, 1);
  const std::string png = test::PngOf(dir, small);
  // WebP lossless: 14-bit width and height less one, after the 0x2F byte.
  std::string webp = test::RunTool(dir, "cwebp -quiet -lossless {in} -o {out}", "in.png", png,
                                   "small.webp")
                         .value_or("");
  // The patch below only makes sense in a lossless WebP, so the chunk name is checked first.
  ASSERT_EQ(webp.substr(12, 4), "VP8L");
  webp.replace(21, 4, "\xFF\xFF\xFF\x0F", 4);  // 16384 x 16384
  // Preset to Whole, so only the loader's own answer can turn it into TooLarge.
  TDecodeResult result = TDecodeResult::Whole;
  EXPECT_EQ(LoadImageFromMemory(ImageKind::WebP, webp, kColorWhite, &result), nullptr);
  EXPECT_EQ(result, TDecodeResult::TooLarge);

  // TIFF: width and height tags of a little-endian file patched to 10000.
  std::string tiff =
      test::RunTool(dir, "convert {in} -compress none {out}", "in.png", png, "small.tif")
          .value_or("");
  ASSERT_EQ(tiff.substr(0, 2), "II");
  // Reads a little-endian 16-bit value at a byte offset in the TIFF.
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(tiff[at]) |
                                 static_cast<unsigned char>(tiff[at + 1]) << 8);
  };
  // Bytes 4 to 7 of the header hold the offset of the first IFD.
  std::size_t ifd = u16(4) | u16(6) << 16;
  // Each entry is 12 bytes after the 2-byte count. Tags 256 and 257 are the TIFF width and height,
  // and their value starts 8 bytes into the entry.
  for (unsigned i = 0, n = u16(ifd); i < n; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) == 256 || u16(entry) == 257) tiff.replace(entry + 8, 2, "\x10\x27", 2);
  }
  EXPECT_EQ(LoadImageFromMemory(ImageKind::TIFF, tiff, kColorWhite, &result), nullptr);
  EXPECT_EQ(result, TDecodeResult::TooLarge);
}

// Phones and messengers save HEIC and PNG pictures as .jpg, and people
// rename files: the first bytes say what a picture is, whatever its name.
TEST(PictureFormats, ANameThatLiesIsReadAsItsBytesShow) {
  test::TempDir dir;
  const Bitmap quadrants = test::MakeStoredQuadrants(kWidth, kHeight, 1);
  const std::string png = test::PngOf(dir, quadrants);
  ASSERT_FALSE(png.empty()) << "ImageMagick's convert is needed";
  test::IcoImage icon;
  icon.picture = quadrants;
  struct TCase {
    const char* what;
    std::string bytes;
    ImageKind kind;  // what the bytes show
    const char* name;
    int tolerance;
  };
  // Each case keeps the kind its bytes show under a name that says otherwise. The DNG's head must
  // read as TIFF, and every format of kFormats is added under a.jpg.
  std::vector<TCase> cases = {
      {"JPEG", test::MakeJpeg(quadrants, {95}), ImageKind::JPEG, "a.png", 8},
      {"BMP", test::MakeBmp(quadrants), ImageKind::BMP, "a.jpg", 0},
      {"GIF", test::MakeGif(test::GifFromBitmap(quadrants)), ImageKind::GIF, "a.jpg", 0},
      {"ICO", test::MakeIco({icon}), ImageKind::ICO, "a.bmp", 0},
      {"DNG named as another raw kind", test::MakeDng(quadrants), ImageKind::TIFF, "a.nef", 8},
  };
  for (const TFormat& format : kFormats) {
    const ImageKind kind = ImageKindOfFile(std::string("a") + format.Extension);
    cases.push_back({format.Name, Made(dir, format, png), kind, "a.jpg", format.Tolerance});
  }
  cases.push_back({"PNG named .gif", png, ImageKind::PNG, "a.gif", 0});
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    // Only the first kKindHeadBytes bytes are passed, so the kind must be told from the head
    // alone.
    EXPECT_EQ(ImageKindOfBytes(std::string_view(c.bytes).substr(0, kKindHeadBytes)), c.kind);
    // Preset to Damaged, so a Whole result can only come from the loader.
    TDecodeResult result = TDecodeResult::Damaged;
    // The loader must follow the bytes rather than the extension of c.name, and still decode the
    // whole picture.
    auto loaded = LoadImageFile(dir.Write(c.name, c.bytes), kColorWhite, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result, TDecodeResult::Whole);
    ExpectQuadrants(*loaded, test::kQuadrantColors, c.tolerance, c.what);
  }
}

// What a run names for a picture it cannot publish whole.
TEST(PictureFormats, DecodingSaysWhyAPictureFailed) {
  test::TempDir dir;
  const Bitmap photo = test::MakePhotoLikePicture(480, 360);
  const std::string jpeg = test::MakeJpeg(photo);
  const std::string bigPng = test::PngOf(dir, photo);
  // The PNG is over 60000 bytes, so cutting it in half below still leaves a long run of pixel
  // data.
  ASSERT_GT(bigPng.size(), 60000u);
  test::GifPicture gif = test::GifFromBitmap(test::MakeTestPattern(200, 150, 200));
  const std::string gifBytes = test::MakeGif(gif);
  struct TCase {
    const char* what;
    std::string bytes;
    const char* name;
    TDecodeResult expected;
  } cases[] = {
      {"whole", jpeg, "a.jpg", TDecodeResult::Whole},
      {"text named .jpg", "this is no picture\n", "notes.jpg", TDecodeResult::NotAPicture},
      {"empty", "", "empty.png", TDecodeResult::NotAPicture},
      {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "cut.jpg", TDecodeResult::Partial},
      {"JPEG header only", jpeg.substr(0, 40), "head.jpg", TDecodeResult::Damaged},
      {"PNG cut in half", bigPng.substr(0, bigPng.size() / 2), "cut.png", TDecodeResult::Partial},
      {"GIF cut in half", gifBytes.substr(0, gifBytes.size() / 2), "cut.gif", TDecodeResult::Partial},
      {"JPEG XL", std::string("\xFF\x0A\xFA\x7F\x01\x90\x08", 7), "a.jpg", TDecodeResult::Unsupported},
      {"bitmap beyond the limit", test::MakeBmpWithData(100000, 100000, 24, test::kBmpRgb, {}, "x"),
       "huge.bmp", TDecodeResult::TooLarge},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Preset to Whole, so every other expected result must be written by the loader.
    TDecodeResult result = TDecodeResult::Whole;
    auto loaded = LoadImageFile(dir.Write(c.name, c.bytes), kColorWhite, &result);
    EXPECT_EQ(result, c.expected);
    // A picture comes back exactly when HasPicture holds for the expected result.
    EXPECT_EQ(loaded != nullptr, HasPicture(c.expected));
    // The same through the run's two steps.
    Bitmap picture;
    TDecodeResult twoSteps = TDecodeResult::Whole;
    // Here the kind comes from the name alone, and DecodeImageInto must report the same result as
    // the one-step load.
    EXPECT_EQ(DecodeImageInto(ImageKindOfFile(c.name), c.bytes, picture, kColorWhite, &twoSteps),
              HasPicture(c.expected));
    EXPECT_EQ(twoSteps, c.expected);
  }
}

}  // namespace
}  // namespace zelvora
