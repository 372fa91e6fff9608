// Removing where a photo was taken: exiftool writes the places as a phone
// and a photo manager would, and reads what is left afterwards.

#include "publish/LocationData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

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

// ---- one gallery of every kind we publish ----

bool HaveTool(const std::string& tool) {
  return RunCommand("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

bool Succeeds(const std::string& command) { return RunCommand(command + " >/dev/null 2>&1").status == 0; }

// The PNG at path with EXIF as older ImageMagick writers keep it: a
// compressed "Raw profile type exif" text chunk after the header chunk.
bool AddRawExifProfile(const TempDir& dir, const std::string& name, const std::string& tiff) {
  const std::string profile = std::string("Exif\0\0", 6) + tiff;
  std::ostringstream text;
  text << "\nexif\n" << std::string(8 - std::to_string(profile.size()).size(), ' ') << profile.size();
  for (std::size_t i = 0; i < profile.size(); ++i) {
    if (i % 36 == 0) text << '\n';
    const auto byte = static_cast<unsigned char>(profile[i]);
    text << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
  }
  text << '\n';
  const std::string plain = text.str();
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string packed(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &size,
               reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size())) != Z_OK)
    return false;
  packed.resize(size);
  std::string png = ReadFileBytes(dir.File(name));
  if (png.size() < 33) return false;
  png.insert(33, test::MetadataFile::PngChunk(
                     "zTXt", std::string("Raw profile type exif\0\0", 23) + packed));
  dir.Write(name, png);
  return true;
}

// exiftool's sections of a recursive run, by the file's name without its
// extension: the lines of each file.
std::map<std::string, std::vector<std::string>> ExiftoolByStem(const std::string& args) {
  std::map<std::string, std::vector<std::string>> out;
  std::istringstream in(RunCommand("exiftool -r -a -G1 -s " + args + " 2>/dev/null").out);
  std::vector<std::string>* lines = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("======== ")) {
      lines = &out[fs::path(line.substr(9)).stem().string()];
    } else if (lines && !line.starts_with("    ") && line.find("directories scanned") == std::string::npos) {
      lines->push_back(line);
    }
  }
  return out;
}

// Every kind of file the gallery publishes, each with a place in every form
// its tools write (exiftool, ImageMagick, ffmpeg). With removal, exiftool
// finds no place in any published file, nor a warning its source did not
// give; without it, the check names exactly the files that tell one.
TEST(LocationDataTest, NoPublishedFileOfAnyKindTellsAPlace) {
  for (const char* tool : {"exiftool", "convert", "ffmpeg"})
    if (!HaveTool(tool)) GTEST_SKIP() << "no " << tool;
  TempDir dir;
  const std::string base = dir.Write("base.jpg", test::MakeJpeg(test::MakePhotoLikePicture(64, 48, 7)));
  const std::string tagged = dir.Write("tagged.jpg", ReadFileBytes(base));
  ASSERT_TRUE(test::TagGpsWithExiftool(tagged, "-IPTC:City=Oslo -Make=Apple"));
  // A video's place as phones and exiftool write it: QuickTime's keys, user
  // data and item list, Apple's place name, and XMP.
  const std::string videoPlace =
      "exiftool -q -overwrite_original '-Keys:GPSCoordinates=59.9139, 10.7522' "
      "'-UserData:GPSCoordinates=59.9139, 10.7522' '-ItemList:GPSCoordinates=59.9139, 10.7522' "
      "-Keys:LocationName=Oslo -XMP-exif:GPSLatitude=59.9139 -XMP-photoshop:City=Oslo ";
  const std::string clip = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=s=64x48:r=10:d=1 ";
  const auto src = [&](const char* name) { return ShellQuote(dir.File(std::string("src/") + name)); };
  fs::create_directories(dir.File("src"));
  const auto picture = [&](const char* name) {
    return Succeeds("convert " + ShellQuote(base) + " " + src(name)) &&
           test::TagGpsWithExiftool(dir.File(std::string("src/") + name), "-IPTC:City=Oslo");
  };
  const struct {
    const char* name;
    const char* needs;  // a command that fails when the row's tool is missing
    std::function<bool(const char*)> make;
    bool tellsPlace;
  } rows[] = {
      {"jpeg.jpg", "", [&](const char* n) { return Succeeds("cp " + ShellQuote(tagged) + " " + src(n)); }, true},
      // eXIf, tEXt exif:GPS... and photoshop:City, zTXt raw XMP, tEXt raw IPTC
      {"magick.png", "", [&](const char* n) { return Succeeds("convert " + ShellQuote(tagged) + " " + src(n)); }, true},
      {"exiftool.png", "", picture, true},  // eXIf, iTXt XMP
      {"raw-exif.png", "", [&](const char* n) {
         return Succeeds("convert " + ShellQuote(base) + " " + src(n)) &&
                AddRawExifProfile(dir, std::string("src/") + n,
                                  RunCommand("exiftool -b -EXIF " + ShellQuote(tagged)).out);
       }, true},
      {"webp.webp", "", picture, true},
      {"avif.avif", "convert -list format | grep -q ' AVIF.*rw'", picture, true},
      {"heic.heic", "convert -list format | grep -q ' HEIC.*rw'", picture, true},
      {"tiff.tif", "", picture, true},
      {"mp4.mp4", "", [&](const char* n) {
         return Succeeds(clip + "-c:v libx264 -pix_fmt yuv420p -metadata location=+59.9139+010.7522/ " + src(n)) &&
                Succeeds(videoPlace + src(n));
       }, true},
      {"mov.mov", "", [&](const char* n) {
         return Succeeds(clip + "-c:v libx264 -pix_fmt yuv420p " + src(n)) && Succeeds(videoPlace + src(n));
       }, true},
      {"webm.webm", "", [&](const char* n) {
         return Succeeds(clip + "-c:v libvpx-vp9 -deadline realtime -metadata LOCATION=+59.9139+010.7522/ "
                    "-metadata RECORDING_LOCATION=Oslo " + src(n));
       }, true},
      // Neither tool writes a place into an AVI.
      {"mjpeg-avi.avi", "", [&](const char* n) { return Succeeds(clip + "-c:v mjpeg " + src(n)); }, false},
      {"mjpeg-mov.mov", "", [&](const char* n) {
         return Succeeds(clip + "-c:v mjpeg -metadata location=+59.9139+010.7522/ " + src(n)) &&
                Succeeds(videoPlace + src(n));
       }, true},
  };
  std::set<std::string> made, withPlace;
  for (const auto& row : rows) {
    if (*row.needs && !Succeeds(row.needs)) {
      std::cout << "skipped " << row.name << ": " << row.needs << " failed\n";
      continue;
    }
    ASSERT_TRUE(row.make(row.name)) << row.name;
    made.insert(fs::path(row.name).stem().string());
    if (row.tellsPlace) withPlace.insert(fs::path(row.name).stem().string());
  }
  const std::string make = ShellQuote(test::ZelvoraMakePath()) + " --quiet --folder " +
                           ShellQuote(dir.File("src")) + " ";
  const auto sources = ExiftoolByStem("-validate -warning " + ShellQuote(dir.File("src")));
  for (const char* convert : {"needed", "never"}) {
    SCOPED_TRACE(convert);
    const std::string out = dir.File(std::string("clean-") + convert);
    ASSERT_EQ(RunCommand(make + "--set Image_RemoveLocation=yes --set Video_Convert=" + convert + " " +
                         ShellQuote(out) + " >/dev/null 2>&1").status, 0);
    const auto places = ExiftoolByStem("-gps:all -xmp:all -Location -City -Country -Keys:all "
                                       "-UserData:all -ItemList:all " + ShellQuote(out + "/images"));
    const auto warnings = ExiftoolByStem("-validate -warning " + ShellQuote(out + "/images"));
    EXPECT_EQ(places.size(), made.size());
    for (const auto& [stem, lines] : places) {
      SCOPED_TRACE(stem);
      // A field left blank tells nothing.
      for (const std::string& line : lines)
        EXPECT_THAT(line, Not(ContainsRegex("(GPS|Location|City|Country)[^:]*: *[^ ]|Oslo")));
      for (const std::string& line : warnings.count(stem) ? warnings.at(stem) : std::vector<std::string>{})
        if (line.find("Warning") != std::string::npos) {
          EXPECT_THAT(sources.at(stem), ::testing::Contains(line));
        }
    }
  }

  const std::string kept = dir.File("kept");
  ASSERT_EQ(RunCommand(make + ShellQuote(kept) + " >/dev/null 2>&1").status, 0);
  std::istringstream check(RunCommand(ShellQuote(test::ZelvoraMakePath()) + " --quiet --check " +
                                      ShellQuote(kept)).out);
  std::set<std::string> named;
  for (std::string line; std::getline(check, line);)
    if (line.find("where it was") != std::string::npos)  // taken, shot
      named.insert(fs::path(line.substr(0, line.find(": "))).stem().string());
  EXPECT_EQ(named, withPlace);
}

}  // namespace
}  // namespace zelvora
