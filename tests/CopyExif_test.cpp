/*
 * Tests CopyExifBlock, which takes a picture's bytes, whether to keep the place, and the copy's
 * width and height, and returns an EXIF block in TIFF form. Also tests WithExifSegment, which puts
 * such a block into a JPEG. The tag tests write tags into a source with exiftool, copy the block,
 * embed it in a freshly made JPEG and compare exiftool's readouts of both files. They skip when
 * exiftool is not installed.
 */
#include "metadata/CopyExif.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "metadata/PlaceTaken.h"
#include "support/MetadataFiles.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

using test::RunCommand;
using test::ShellQuote;

std::map<std::string, std::string> ExiftoolTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  // Tags are read with -G1 and doubled -s, so each line reads as the group in brackets, the tag
  // name, ": " and the value.
  std::istringstream in(RunCommand("exiftool -a -s -s -G1 " + ShellQuote(path) + " 2>/dev/null").out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(": ");
    // The key is the text before the first ": " with its padding spaces cut, for example "[IFD0]
    // Make". Because of -a, repeated tags are listed, and a later one overwrites an earlier one
    // under the same key.
    if (colon != std::string::npos) tags[line.substr(0, line.find_last_not_of(' ', colon - 1) + 1)] = line.substr(colon + 2);
  }
  return tags;
}

// A photo as a camera tags it, turned by its orientation, and its copy:
// what people expect to keep comes along, upright, in either byte order of
// the source.
TEST(CopyExifBlock, KeepsDateCameraLensExposureAndCreditsOfTheSource) {
  if (RunCommand("exiftool -ver >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no exiftool";
  const test::TempDir dir;
  const std::vector<std::string> kept = {
      "[IFD0] Make", "[IFD0] Model", "[IFD0] ImageDescription", "[IFD0] Artist", "[IFD0] Copyright",
      "[ExifIFD] DateTimeOriginal", "[ExifIFD] OffsetTimeOriginal", "[ExifIFD] ExposureTime",
      "[ExifIFD] FNumber", "[ExifIFD] ISO", "[ExifIFD] FocalLength", "[ExifIFD] LensModel",
      "[ExifIFD] SubSecTimeOriginal", "[GPS] GPSLatitude"};
  // Both TIFF byte orders of the source must copy alike.
  for (const char* order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    const std::string source = dir.Write(std::string("source-") + order + ".jpg",
                                          test::MakeJpeg(test::MakePhotoLikePicture(32, 24)));
    // Orientation#=6 sets the raw value, so the source is stored turned. SerialNumber is set only
    // to check that it is dropped.
    ASSERT_EQ(RunCommand("exiftool -q -q -overwrite_original -ExifByteOrder=" + std::string(order) +
                         " -Make=Canon -Model='Canon EOS R5' -ImageDescription='Boats' -Artist=Ola"
                         " -Copyright='(c) Ola' -DateTimeOriginal='2024:05:17 10:11:12'"
                         " -OffsetTimeOriginal=+02:00 -SubSecTimeOriginal=345 -ExposureTime=1/250"
                         " -FNumber=8 -ISO=200 -FocalLength=35 -LensModel='RF24-70mm F2.8 L IS USM'"
                         " -Orientation#=6 -GPSLatitude=59.9 -GPSLatitudeRef=N -SerialNumber=12345 "
                         + ShellQuote(source)).status, 0);
    const std::string bytes = test::ReadFileBytes(source);
    const auto expected = ExiftoolTags(source);
    for (bool withPlace : {true, false}) {
      SCOPED_TRACE(withPlace);
      // The source is 32x24. Because the copy is upright, it is 24 wide and 32 high, and
      // ExifImageWidth must say 24.
      const std::string tiff = CopyExifBlock(bytes, withPlace, 24, 32);
      ASSERT_FALSE(tiff.empty());
      const std::string copy = dir.Write("copy.jpg", WithExifSegment(test::MakeJpeg(test::MakePhotoLikePicture(24, 32)), tiff));
      const auto tags = ExiftoolTags(copy);
      for (const std::string& tag : kept) {
        // GPS tags must vanish when the place is not kept. Every other listed tag must read
        // exactly as in the source.
        if (tag.starts_with("[GPS]") && !withPlace) EXPECT_EQ(tags.count(tag), 0u) << tag;
        else EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(missing)", expected.at(tag)) << tag;
      }
      EXPECT_EQ(tags.at("[IFD0] Orientation"), "Horizontal (normal)");
      EXPECT_EQ(tags.at("[ExifIFD] ExifImageWidth"), "24");
      EXPECT_EQ(tags.count("[ExifIFD] SerialNumber"), 0u);
      EXPECT_EQ(FindPlaceTaken(test::ReadFileBytes(copy)).TellsPlace(), withPlace);
      // exiftool's validation prints just "OK" when it finds no warnings.
      EXPECT_EQ(RunCommand("exiftool -validate -warning -a -s3 " + ShellQuote(copy)).out, "OK\n");
    }
  }
}

// Apple's maker note as an iPhone writes it: its offsets count from its
// own start; padding makes it as large as asked.
std::string AppleMakerNote(const std::string& burstId, std::size_t size) {
  // A big-endian note whose header takes 14 bytes. After it come a 2-byte entry count, two 12-byte
  // entries and a 4-byte zero next-IFD link. The UUID therefore starts at 14 + 2 + 24 + 4 = 44,
  // the offset given in its entry, counted from the note's own start.
  std::string note("Apple iOS\0\0\1MM", 14);
  auto be = [&](std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) note += char((v >> (8 * i)) & 0xFF);
  };
  be(2, 2);
  be(0x0001, 2), be(9, 2), be(1, 4), be(14, 4);  // MakerNoteVersion
  be(0x000B, 2), be(2, 2), be(static_cast<std::uint32_t>(burstId.size() + 1), 4), be(44, 4);  // BurstUUID
  be(0, 4);
  note += burstId + '\0';
  // A size of 0 leaves the note as built. 65400 pads it beyond what the copy's segment can hold.
  note.resize(std::max(size, note.size()), '\0');
  return note;
}

// A photo converted from a phone's HEIC or a JPEG keeps a maker note that
// reads the same anywhere, unless it would not fit in the copy's segment;
// one whose offsets count from the EXIF block stays behind.
TEST(CopyExifBlock, KeepsMakerNotesThatReadTheSameInTheCopy) {
  if (RunCommand("exiftool -ver >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no exiftool";
  const test::TempDir dir;
  const std::string uuid = "B1E4A1D2-7C3F-4A8E-9F00-1234567890AB";
  // Ten header bytes and 40 filler bytes. As the case name says, offsets in such a note count from
  // the EXIF block, so they would not read the same in the copy.
  const std::string canonLike = std::string("\1\0\x10\0\2\0\4\0\0\0", 10) + std::string(40, 'c');
  const struct {
    const char* name;
    std::string note;
    bool heif;
    bool kept;
  } cases[] = {
      {"apple, heic", AppleMakerNote(uuid, 0), true, true},
      {"apple, jpeg", AppleMakerNote(uuid, 0), false, true},
      {"apple, too large for the segment", AppleMakerNote(uuid, 65400), true, false},
      {"offsets from the EXIF block", canonLike, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The Make and Model tags in IFD0, plus ExposureTime (1/120) and the maker note in the EXIF
    // IFD. Model and ExposureTime must survive in every case.
    const std::string exif = test::MakeTiff(
        {{0x010F, 2, std::string("Apple\0", 6)}, {0x0110, 2, std::string("iPhone 13\0", 10)}}, {},
        true, {{0x829A, 5, std::string("\0\0\0\1\0\0\0\x78", 8)}, {0x927C, 7, c.note}});
    const std::string source = c.heif ? test::MetadataFile::Heif(exif, "", "heic")
                                      : test::MetadataFile::Jpeg(exif, "", "");
    const std::string tiff = CopyExifBlock(source, false, 8, 8);
    const std::string copy = dir.Write("copy.jpg", WithExifSegment(test::MakeJpeg(test::MakePhotoLikePicture(8, 8)), tiff));
    const auto tags = ExiftoolTags(copy);
    EXPECT_EQ(tags.count("[Apple] BurstUUID") ? tags.at("[Apple] BurstUUID") : "", c.kept ? uuid : "");
    // Whether the note is kept or not, it must never appear as an undecoded maker note in the
    // copy.
    EXPECT_EQ(tags.count("[ExifIFD] MakerNoteUnknown") + tags.count("[ExifIFD] MakerNoteApple"), 0u);
    EXPECT_EQ(tags.count("[IFD0] Model") ? tags.at("[IFD0] Model") : "", "iPhone 13");
    EXPECT_EQ(tags.count("[ExifIFD] ExposureTime") ? tags.at("[ExifIFD] ExposureTime") : "", "1/120");
    EXPECT_EQ(RunCommand("exiftool -validate -warning -a -s3 " + ShellQuote(copy)).out, "OK\n");
  }
}

// A JPEG without EXIF and bytes that are not a picture both give an empty block. WithExifSegment
// returns its input unchanged when the block is empty or the data is not a JPEG.
TEST(CopyExifBlock, NothingToCopyGivesNothing) {
  const std::string plain = test::MakeJpeg(test::MakePhotoLikePicture(8, 8));
  EXPECT_EQ(CopyExifBlock(plain, true, 8, 8), "");
  EXPECT_EQ(CopyExifBlock("not a picture", true, 8, 8), "");
  EXPECT_EQ(WithExifSegment(plain, ""), plain);
  EXPECT_EQ(WithExifSegment("not a JPEG", "II*\0"), "not a JPEG");
}

}  // namespace
}  // namespace zelvora
