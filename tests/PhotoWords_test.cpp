/*
 * Tests ReadPhotoWords, which pulls a title, a description, a lens and a one-line exposure summary
 * from a picture's bytes. The EXIF test builds its block by hand from little-endian helpers. The
 * XMP and IPTC test checks which source wins, how encodings and entities end up as UTF-8, and that
 * cut or malformed input yields empty texts.
 */
#include "imaging/PhotoWords.h"

#include <gtest/gtest.h>

#include <string>

#include "support/PictureWriters.h"

namespace zelvora {
namespace {

std::string Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// One IFD entry: tag, type, count and a value or offset, each little-endian, 12 bytes in all.
std::string Field(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}

// A JPEG whose EXIF block holds a description in IFD0 and exposure, f-number,
// ISO and lens in its EXIF IFD (TIFF offsets laid out by hand below).
std::string JpegWithExposure(const std::string& description) {
  // Offsets count from the TIFF header. The sub-IFD follows the 32 bytes of text. The rationals
  // follow the sub-IFD's 2-byte count, five 12-byte entries and 4-byte next pointer, so kRationals
  // is 70 + 66 = 136.
  constexpr std::uint32_t kText = 38, kSubIfd = 38 + 32, kRationals = kSubIfd + 2 + 5 * 12 + 4;
  std::string text = description;
  // 31 bytes plus the '\0' appended below match the count of 32 in IFD0's description entry.
  text.resize(31, '\0');
  // The rationals that follow, 1/250, 28/10 and 50/1, become "1/250 s", "f/2.8" and "50 mm". ISO
  // 400 sits inline in its own entry, and the lens text is 8 bytes at kRationals + 24.
  const std::string block =
      test::MakeExifBlock({{0x010E, 2, 32, kText}, {test::kExifIfdPointerTag, 4, 1, kSubIfd}}) +
      text + '\0' + Le16(5) + Field(0x829A, 5, 1, kRationals) +
      Field(0x829D, 5, 1, kRationals + 8) + Field(0x8827, 3, 1, 400) +
      Field(0x920A, 5, 1, kRationals + 16) + Field(0xA434, 2, 8, kRationals + 24) + Le32(0) +
      Le32(1) + Le32(250) + Le32(28) + Le32(10) + Le32(50) + Le32(1) + std::string("EF 50mm\0", 8);
  return test::MakeJpegWithExif(test::MakeTestPattern(8, 8), block);
}

TEST(PhotoWords, ExifGivesDescriptionLensAndExposureOnOneLine) {
  const TPhotoWords words = ReadPhotoWords(JpegWithExposure("Harbour at dawn"));
  EXPECT_EQ(words.Description, "Harbour at dawn");
  EXPECT_EQ(words.Lens, "EF 50mm");
  EXPECT_EQ(words.Exposure, "1/250 s, f/2.8, ISO 400, 50 mm");
  // What a camera fills in when nobody wrote anything is no description.
  EXPECT_EQ(ReadPhotoWords(JpegWithExposure("OLYMPUS DIGITAL CAMERA")).Description, "");
}

TEST(PhotoWords, XmpAndIptcTextsWithTheirPrecedence) {
  const std::string xmp =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><rdf:Description>"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"de\">Hafen</rdf:li>"
      "<rdf:li xml:lang=\"x-default\">Harbour &amp; boats &#x263A;</rdf:li></rdf:Alt></dc:title>"
      "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Line one\nline\x01two</rdf:li>"
      "</rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta>";
  // Record 2: object name (5) and caption (120), in a Latin-1 byte.
  const std::string iptcData = std::string("\x1C\x02\x05\x00\x04", 5) + "Name" +
                               std::string("\x1C\x02\x78\x00\x04", 5) + "Caf\xE9";
  std::string app13 = "Photoshop 3.0" + std::string(1, '\0') + "8BIM" +
                      std::string("\x04\x04\x00\x00", 4);
  // The size is four big-endian bytes with only the last one set, so iptcData must stay below 256
  // bytes.
  app13 += std::string{0, 0, 0, static_cast<char>(iptcData.size())} + iptcData;
  const struct {
    std::string bytes, title, description;
  } cases[] = {
      {"\xFF\xD8" + xmp, "Harbour & boats \xE2\x98\xBA", "Line one\nline two"},
      {"\xFF\xD8" + app13, "Name", "Caf\xC3\xA9"},
      {"\xFF\xD8" + app13 + xmp, "Harbour & boats \xE2\x98\xBA", "Line one\nline two"},
      // Cut short or damaged: nothing, and no crash.
      {"\xFF\xD8" + app13.substr(0, app13.size() - 3), "", ""},
      {"\xFF\xD8<x:xmpmeta><dc:title><rdf:li>&#99999999;", "", ""},
      {"<x:xmpmeta dc:title=\"Attr &lt;form&gt;\"/>", "Attr <form>", ""},
  };
  // XMP wins over IPTC where both are present, and the Latin-1 IPTC byte comes out as UTF-8. In
  // XMP a control character becomes a space while the newline stays.
  for (const auto& c : cases) {
    const TPhotoWords words = ReadPhotoWords(c.bytes);
    EXPECT_EQ(words.Title, c.title) << c.bytes;
    EXPECT_EQ(words.Description, c.description) << c.bytes;
  }
}

}  // namespace
}  // namespace zelvora
