#include "metadata/CopyExif.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "metadata/PlaceTaken.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

using test::RunCommand;
using test::ShellQuote;

std::map<std::string, std::string> ExiftoolTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  std::istringstream in(RunCommand("exiftool -a -s -s -G1 " + ShellQuote(path) + " 2>/dev/null").out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.find(": ");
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
  for (const char* order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    const std::string source = dir.Write(std::string("source-") + order + ".jpg",
                                          test::MakeJpeg(test::MakePhotoLikePicture(32, 24)));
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
      const std::string tiff = CopyExifBlock(bytes, withPlace, 24, 32);
      ASSERT_FALSE(tiff.empty());
      const std::string copy = dir.Write("copy.jpg", WithExifSegment(test::MakeJpeg(test::MakePhotoLikePicture(24, 32)), tiff));
      const auto tags = ExiftoolTags(copy);
      for (const std::string& tag : kept) {
        if (tag.starts_with("[GPS]") && !withPlace) EXPECT_EQ(tags.count(tag), 0u) << tag;
        else EXPECT_EQ(tags.count(tag) ? tags.at(tag) : "(missing)", expected.at(tag)) << tag;
      }
      EXPECT_EQ(tags.at("[IFD0] Orientation"), "Horizontal (normal)");
      EXPECT_EQ(tags.at("[ExifIFD] ExifImageWidth"), "24");
      EXPECT_EQ(tags.count("[ExifIFD] SerialNumber"), 0u);
      EXPECT_EQ(FindPlaceTaken(test::ReadFileBytes(copy)).TellsPlace(), withPlace);
      EXPECT_EQ(RunCommand("exiftool -validate -warning -a -s3 " + ShellQuote(copy)).out, "OK\n");
    }
  }
}

TEST(CopyExifBlock, NothingToCopyGivesNothing) {
  const std::string plain = test::MakeJpeg(test::MakePhotoLikePicture(8, 8));
  EXPECT_EQ(CopyExifBlock(plain, true, 8, 8), "");
  EXPECT_EQ(CopyExifBlock("not a picture", true, 8, 8), "");
  EXPECT_EQ(WithExifSegment(plain, ""), plain);
  EXPECT_EQ(WithExifSegment("not a JPEG", "II*\0"), "not a JPEG");
}

}  // namespace
}  // namespace zelvora
