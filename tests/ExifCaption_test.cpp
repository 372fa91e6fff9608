/*
 * Tests that the caption beside a picture takes its date and camera from IFD0 Make, Model and
 * DateTime fields. JpegWithTexts builds a minimal Exif block for each case, with the ASCII values
 * laid out after the IFD. ReadExifCaption must turn these into a date cut to the minute and a
 * camera name.
 */
#include "imaging/ExifCaption.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/PictureWriters.h"

namespace zelvora {
namespace {

constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kMakeTag = 0x010F, kModelTag = 0x0110, kDateTimeTag = 0x0132;

// A JPEG whose IFD0 holds the given ASCII fields, their texts after the IFD.
std::string JpegWithTexts(const std::vector<std::pair<std::uint16_t, std::string>>& texts) {
  // Value offsets past the 8-byte TIFF header, 2-byte entry count, 12 bytes per entry and 4-byte
  // next-IFD link; with three texts the first value lands at 8 + 2 + 36 + 4 = 50.
  std::uint32_t offset = 8 + 2 + 12 * static_cast<std::uint32_t>(texts.size()) + 4;
  std::vector<test::ExifField> fields;
  std::string data;
  for (const auto& [tag, text] : texts) {
    // The count includes the NUL appended below, as ASCII fields require.
    const auto count = static_cast<std::uint32_t>(text.size() + 1);
    fields.push_back({tag, kAscii, count, offset + static_cast<std::uint32_t>(data.size())});
    data += text;
    data += '\0';
  }
  return test::MakeJpegWithExif(test::MakeTestPattern(8, 8), test::MakeExifBlock(fields) + data);
}

TEST(ExifCaption, DateAndCameraAsTheCaptionShowsThem) {
  // A make already at the start of the model is not repeated, while a distinct model follows the
  // make with the make's trailing space trimmed.
  const struct {
    std::vector<std::pair<std::uint16_t, std::string>> texts;
    const char* taken;
    const char* camera;
  } cases[] = {
      {{{kMakeTag, "Canon"}, {kModelTag, "Canon EOS 80D"}, {kDateTimeTag, "2024:05:17 14:03:22"}},
       "2024-05-17 14:03",
       "Canon EOS 80D"},
      {{{kMakeTag, "NIKON CORPORATION "}, {kModelTag, "D750"}}, "", "NIKON CORPORATION D750"},
      {{{kMakeTag, "Acme"}}, "", "Acme"},
      // Blank dates are no dates; control bytes never reach a page.
      {{{kDateTimeTag, "    :  :     :  :  "}, {kModelTag, "X\x01<b>"}}, "", "X <b>"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    const TExifCaption caption = ReadExifCaption(JpegWithTexts(c.texts));
    EXPECT_EQ(caption.Taken, c.taken) << c.camera;
    EXPECT_EQ(caption.Camera, c.camera) << c.camera;
  }
  const TExifCaption none = ReadExifCaption("not a picture");
  // Bytes that are no JPEG give an empty date and camera.
  EXPECT_EQ(none.Taken + none.Camera, "");
}

}  // namespace
}  // namespace zelvora
