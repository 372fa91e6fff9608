// Removing where a photo was taken: exiftool writes the places as a phone
// and a photo manager would, and reads what is left afterwards.

#include "publish/LocationData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "publish/LocationSummary.h"
#include "support/MetadataFiles.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using test::ReadFileBytes;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// The smallest colour profile exiftool and exiv2 take: a header and no tags.
std::string TinyIccProfile() {
  std::string icc(132, '\0');
  icc[3] = static_cast<char>(132);
  icc.replace(12, 12, "mntrRGB XYZ ");
  icc.replace(36, 4, "acsp");
  return icc;
}

// The JPEG from its first start-of-scan marker on: the picture data.
std::string ScanData(const std::string& jpeg) { return jpeg.substr(jpeg.find("\xFF\xDA")); }

std::string Exiftool(const std::string& args) {
  return RunCommand("exiftool " + args + " 2>/dev/null").out;
}

// A photo as a phone writes it, turned by its EXIF tag, with a colour
// profile, GPS position, XMP GPS and the town in XMP and IPTC.
std::string TaggedPhoto(const TempDir& dir, const std::string& name, unsigned seed) {
  const std::string icc = dir.Write("profile.icc", TinyIccProfile());
  const std::string path = dir.Write(
      name, test::MakeJpegWithExif(test::MakePhotoLikePicture(64, 48, seed),
                                   test::MakeExifOrientationBlock(6)));
  EXPECT_TRUE(test::TagGpsWithExiftool(
      path, "-IPTC:City=Oslo -IPTC:Country-PrimaryLocationName=Norway " +
                ShellQuote("-ICC_Profile<=" + icc)));
  return path;
}

TEST(LocationDataTest, RemovesEveryPlaceAndKeepsPictureOrientationAndProfile) {
  TempDir dir;
  const std::string original = ReadFileBytes(TaggedPhoto(dir, "photo.jpg", 1));
  ASSERT_TRUE(MayTellPlace(original));

  std::string bytes = original;
  ASSERT_EQ(RemoveLocation(bytes), TLocationRemoval::Removed);
  EXPECT_FALSE(MayTellPlace(bytes));
  const std::string path = dir.Write("clean.jpg", bytes);
  const std::string q = ShellQuote(path);
  EXPECT_THAT(Exiftool("-a -s -G1 " + q), Not(ContainsRegex("Oslo|Norway|59 deg|10 deg")));
  EXPECT_EQ(Exiftool("-s3 -n -Orientation " + q), "6\n");
  EXPECT_EQ(Exiftool("-b -ICC_Profile " + q), TinyIccProfile());
  EXPECT_EQ(ScanData(bytes), ScanData(original));

  // Nothing left to remove: the bytes stay as they are.
  std::string again = bytes;
  EXPECT_EQ(RemoveLocation(again), TLocationRemoval::Unchanged);
  EXPECT_EQ(again, bytes);
}

TEST(LocationDataTest, FilesWithoutPlaceOrNotPicturesStayAsTheyAre) {
  const struct {
    const char* what;
    std::string bytes;
    TLocationRemoval expected;
    bool mayTellPlace;  // damaged metadata cannot vouch for itself
  } cases[] = {
      {"photo without a place", test::MakeJpeg(test::MakePhotoLikePicture(16, 16)),
       TLocationRemoval::Unchanged, false},
      {"cut JPEG header", std::string("\xFF\xD8\xFF\xE1\x00\x40" "Exif\0\0II*\0", 16),
       TLocationRemoval::Failed, true},
      {"no picture", "plain text", TLocationRemoval::Failed, false},
      {"GIF", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(4, 4, 4))),
       TLocationRemoval::Unchanged, false},
      {"empty", "", TLocationRemoval::Unchanged, false},
      {"PCX", std::string("\x0A\x05\x01\x08", 4) + std::string(124, '\0'),
       TLocationRemoval::Unchanged, false},
      // Two letters do not make a bitmap: it may be anything.
      {"\"BM\" and no bitmap header", "BM plain text", TLocationRemoval::Failed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    EXPECT_EQ(RemoveLocation(bytes), c.expected);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(MayTellPlace(c.bytes), c.mayTellPlace);
  }
}

// The whole run: with Image_RemoveLocation no file of the gallery tells a
// place and each copy shows the same pixels; without it the summary says
// how many published pictures do.
TEST(LocationDataTest, RunWithOptionPublishesNoPlaceAndSamePixels) {
  TempDir dir;
  TaggedPhoto(dir, "src/a.jpg", 1);
  TaggedPhoto(dir, "src/b.jpg", 2);
  dir.Write("src/c.jpg", test::MakeJpeg(test::MakePhotoLikePicture(40, 30, 3)));
  const std::string background = TaggedPhoto(dir, "bg.jpg", 4);
  const std::string make = ShellQuote(test::ZelvoraMakePath()) + " --quiet --background " +
                           ShellQuote(background) + " --folder " +
                           ShellQuote(dir.File("src")) + " ";

  const std::string clean = dir.File("clean");
  ASSERT_EQ(RunCommand(make + "--set Image_RemoveLocation=yes " + ShellQuote(clean)).status, 0);
  EXPECT_THAT(Exiftool("-r -q -a -s -G1 " + ShellQuote(clean)),
              Not(ContainsRegex("Oslo|Norway|59 deg|10 deg")));
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    SCOPED_TRACE(name);
    const std::string djpeg = "djpeg -pnm ";
    const std::string copy = RunCommand(djpeg + ShellQuote(clean + "/images/" + name)).out;
    EXPECT_FALSE(copy.empty());
    EXPECT_EQ(copy, RunCommand(djpeg + ShellQuote(dir.File(std::string("src/") + name))).out);
  }

  const test::TCommandResult kept =
      RunCommand(make + ShellQuote(dir.File("kept")) + " 2>&1 >/dev/null");
  EXPECT_EQ(kept.status, 0);
  EXPECT_THAT(kept.out, HasSubstr("3 published pictures tell where they were taken"));
  // Each by name, with what it tells.
  EXPECT_THAT(kept.out, ContainsRegex("kept/images/a\\.jpg \\([^)]*GPSLatitude[^)]*IPTC City"));
  EXPECT_THAT(kept.out, HasSubstr("bg.jpg ("));
  // Unchanged, the copies are counted again from what the index kept of
  // them; as albums, each copy is counted in its album's folder.
  EXPECT_THAT(RunCommand(make + ShellQuote(dir.File("kept")) + " 2>&1 >/dev/null").out,
              HasSubstr("3 published pictures tell where they were taken"));
  TaggedPhoto(dir, "src/trip/d.jpg", 5);
  for (int run = 0; run < 2; ++run)
    EXPECT_THAT(RunCommand(make + "--set Albums=folders " + ShellQuote(dir.File("albums")) +
                           " 2>&1 >/dev/null")
                    .out,
                HasSubstr("4 published pictures tell where they were taken"));

  // Turning the option on for the next run cleans every copy the run made,
  // without --overwrite.
  const test::TCommandResult again =
      RunCommand(make + "--set Image_RemoveLocation=yes " + ShellQuote(dir.File("kept")) + " 2>&1");
  EXPECT_EQ(again.status, 0);
  EXPECT_THAT(again.out, Not(HasSubstr("tell")));
  // A file whose place cannot be removed is named with the reason.
  const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf="
                          "'http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                          "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' photoshop:City='Oslo'><a";
  EXPECT_THAT(PlaceReason(dir.Write("broken.jpg", test::MetadataFile::Jpeg("", xmp, "")), true),
              HasSubstr("cannot be read whole"));
  EXPECT_THAT(Exiftool("-r -q -a -s -G1 " + ShellQuote(dir.File("kept"))),
              Not(ContainsRegex("Oslo|Norway|59 deg|10 deg")));
}

// A picture published as JPEG (a phone's HEIC, or one reduced to the size
// limits) keeps its date taken, camera and exposure, upright, and its place
// only without the option; its thumbnail stays bare.
TEST(LocationDataTest, ConvertedAndReducedCopiesKeepTheirMetadata) {
  TempDir dir;
  TaggedPhoto(dir, "src/a.jpg", 1);
  const std::string heic = dir.File("src/b.heic");
  ASSERT_EQ(RunCommand("convert " + ShellQuote(dir.File("src/a.jpg")) + " " + ShellQuote(heic)).status, 0);
  const std::string tags = "-Make=Apple '-Model=iPhone 13' '-DateTimeOriginal=2024:05:17 10:11:12' "
                           "-ExposureTime=1/120 -FNumber=1.6 -Software=17.1 -XMP-dc:Title=Boats "
                           "-XMP-xmp:Rating=4";
  for (const char* name : {"src/a.jpg", "src/b.heic"})
    ASSERT_TRUE(test::TagGpsWithExiftool(dir.File(name), tags));
  const std::string make = ShellQuote(test::ZelvoraMakePath()) +
                           " --quiet --set Image_LimitWebPageImageSize=yes --set Image_MaxWidth=32"
                           " --set Image_MaxHeight=32 --set Image_ResizeSrcImages=yes --folder " +
                           ShellQuote(dir.File("src")) + " ";
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    const std::string out = dir.File(remove ? "clean" : "kept");
    ASSERT_EQ(RunCommand(make + (remove ? "--set Image_RemoveLocation=yes " : "") + ShellQuote(out) +
                         " 2>/dev/null").status, 0);
    for (const char* copy : {"/images/a.jpg", "/images/b.jpg"}) {
      SCOPED_TRACE(copy);
      const std::string read = Exiftool("-s3 -Model -DateTimeOriginal -ExposureTime -Orientation "
                                        "-Software -XMP:Title -XMP:Rating " + ShellQuote(out + copy));
      EXPECT_EQ(read, "iPhone 13\n2024:05:17 10:11:12\n1/120\nHorizontal (normal)\n17.1\nBoats\n4\n");
      EXPECT_EQ(MayTellPlace(test::ReadFileBytes(out + copy)), !remove);
    }
    EXPECT_EQ(Exiftool("-s3 -Model " + ShellQuote(out + "/thumbnails/a_thumb.jpg")), "");
  }
}

}  // namespace
}  // namespace zelvora
