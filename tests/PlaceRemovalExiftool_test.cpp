// Files tagged as cameras and phones tag them, with exiftool writing the
// places, the other metadata and (from notes made here) the maker notes;
// the removal is then judged by exiftool itself.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>

#include "metadata/PlaceRemoval.h"
#include "support/FormatTools.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

using test::RunCommand;
using test::ShellQuote;

// ---- maker notes as the makers lay them out ----

struct NoteEntry {
  // Type is the TIFF field type code; the count written into the entry is the value's byte length
  // divided by that type's element size.
  std::uint16_t tag, type;
  std::string value;  // in the note's byte order
};

// Two bytes from the low 16 bits of v, high byte first when big: 0x1234 gives 0x12 0x34 big and
// 0x34 0x12 little; higher bits are dropped by the char conversions.
std::string Bytes16(std::uint32_t v, bool big) {
  return big ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
}
// Four bytes built from two 16-bit halves, the high half first when big, so 0x00010002 gives 00 01
// 00 02 big and 02 00 01 00 little.
std::string Bytes32(std::uint32_t v, bool big) {
  return big ? Bytes16(v >> 16, true) + Bytes16(v & 0xFFFF, true)
             : Bytes16(v & 0xFFFF, false) + Bytes16(v >> 16, false);
}

// An IFD at ifdAt of a note that begins with header; values that do not fit
// in their entry follow it, their offsets counted from origin (a position
// in the note).
std::string NoteWithIfd(const std::string& header, const std::vector<NoteEntry>& entries, bool big,
                        std::size_t origin) {
  // Bytes per element of a field type: 2 for type 3, 4 for types 4 and 9, 8 for type 5 and 1 for
  // any other, so ASCII and undefined counts are byte counts.
  auto size = [](std::uint16_t type) -> std::size_t {
    return type == 3 ? 2 : type == 4 || type == 9 ? 4 : type == 5 ? 8 : 1;
  };
  // The IFD starts with its entry count; data gathers the values too long to sit in an entry, to
  // be laid out after the IFD.
  std::string ifd = Bytes16(static_cast<std::uint16_t>(entries.size()), big), data;
  // Position in the note where out-of-line values begin: header, 2-byte count, 12 bytes per entry
  // and the 4-byte next-IFD pointer. With an 18-byte header and four entries this is 72, and with
  // origin 10 the first long value's offset reads 62.
  const std::size_t dataAt = header.size() + 2 + 12 * entries.size() + 4;
  for (const NoteEntry& e : entries) {
    ifd += Bytes16(e.tag, big) + Bytes16(e.type, big) +
           Bytes32(static_cast<std::uint32_t>(e.value.size() / size(e.type)), big);
    // Values of up to four bytes sit in the entry's value field, padded with zeros; the padding
    // follows the value's byte length, not its type.
    if (e.value.size() <= 4) {
      ifd += e.value + std::string(4 - e.value.size(), '\0');
    } else {
      // The offset is taken before data grows, so each long value points to its own start, counted
      // from origin.
      ifd += Bytes32(static_cast<std::uint32_t>(dataAt + data.size() - origin), big);
      // An odd-length value gets one NUL so the next value starts at an even position.
      data += e.value + (e.value.size() % 2 ? std::string(1, '\0') : "");
    }
  }
  // The next-IFD pointer is zero, so the note holds a single IFD.
  return header + ifd + Bytes32(0, big) + data;
}

// Gives text exactly size bytes: NUL-padded when shorter, cut when longer.
std::string Text(std::string_view text, std::size_t size) {
  std::string padded(text);
  padded.resize(size, '\0');
  return padded;
}

// One maker as the test writes it: the Make and Model handed to exiftool, the note bytes to
// insert, and what the reader must name from that note.
struct Maker {
  const char* name;
  const char* group;  // exiftool's name for the maker note's tags
  const char* make;
  const char* model;
  std::function<std::string(bool big)> note;  // given the EXIF block's byte order
  bool fixBase;                              // offsets count from the TIFF header
  const char* placeField;                    // what the note tells of the place
};

// This note is always little-endian whatever the EXIF block's order, since the lambda ignores its
// argument, and its offsets count from the note's start.
const Maker kCanon{"canon", "Canon", "Canon", "Canon EOS 5D Mark III",
                   [](bool) {
                     std::string settings;
                     for (int i = 0; i < 25; ++i) settings += Bytes16(i == 3 ? 3 : i == 0 ? 50 : 0, false);
                     return NoteWithIfd("", {{0x0001, 3, settings},
                                             {0x0006, 2, Text("Canon EOS 5D Mark III", 22)},
                                             {0x0009, 2, Text("Ola Nordmann", 32)},
                                             {0x0010, 4, Bytes32(0x80000285, false)}},
                                        false, 0);
                   },
                   true, ""};
// The note brings its own header and a fixed big-endian order; origin 10 makes its long values'
// offsets count from a point inside that header instead of from the note's start.
const Maker kNikon{"nikon", "Nikon", "NIKON CORPORATION", "NIKON D750",
                   [](bool) {
                     const std::string header = std::string("Nikon\0\2\x10\0\0MM\0*\0\0\0\x08", 18);
                     return NoteWithIfd(header, {{0x0001, 7, "0210"},
                                                 {0x0004, 2, Text("FINE", 8)},
                                                 {0x0005, 2, Text("AUTO", 14)},
                                                 {0x0007, 2, Text("AF-S", 8)}},
                                        true, 10);
                   },
                   false, ""};
// A big-endian note behind its own header with offsets counted from the note's start; none of its
// entries is a place, so placeField is empty.
const Maker kApple{"apple", "Apple", "Apple", "iPhone 13",
                   [](bool) {
                     const std::string header = std::string("Apple iOS\0\0\1MM", 14);
                     return NoteWithIfd(header, {{0x0001, 9, Bytes32(14, true)},
                                                 {0x000A, 9, Bytes32(3, true)},
                                                 {0x000B, 2, Text("5F1E7D6A-2B1C-4F7A-9E21-3C4D5E6F7A8B", 37)}},
                                        true, 0);
                   },
                   false, ""};
// This note follows the EXIF block's byte order; its four-byte place value fits inside the entry,
// so the note has no out-of-line data.
const Maker kCasio{"casio", "Casio", "CASIO COMPUTER CO.,LTD.", "EX-Z750",
                   [](bool big) {
                     return NoteWithIfd(std::string("QVC\0\0\0", 6),
                                        {{0x3006, 2, "Oslo"}, {0x3007, 3, Bytes16(0, big)}}, big, 0);
                   },
                   false, "Casio HometownCity"};
// A bare IFD with no header in the EXIF block's byte order; its 16-byte place text is too long for
// the entry and goes after the IFD.
const Maker kSamsung{"samsung", "Samsung", "SAMSUNG", "SM-G991B",
                     [](bool big) {
                       return NoteWithIfd("", {{0x0001, 7, "0100"},
                                               {0x0031, 2, Text("Bergen harbour", 16)}},
                                          big, 0);
                     },
                     false, "Samsung LocationName"};

// ---- the files ----

struct Row {
  // File extension, used to name the made file and its cleaned copy; the png kind also relaxes the
  // byte comparison.
  const char* kind;
  const char* make;  // from a PAM; {in} and {out}
  const Maker* maker;
  bool iptc;  // exiftool writes IPTC-IIM into JPEG and TIFF only
};

// Words taken from the written places; after removal no exiftool line may contain any of them. The
// last two match the degree part of the written latitude and longitude as exiftool prints it.
const char* const kPlaceWords[] = {"Oslo", "Bergen", "Vestland", "Wharf", "Norway", "Bryggen",
                                   "59 deg", "10 deg"};

// Runs exiftool through the shell with stderr merged into stdout, so warnings come back together
// with the tags.
std::string Exiftool(const std::string& arguments) {
  return RunCommand("exiftool " + arguments + " 2>&1").out;
}

// exiftool's lines of the file, without those of the file system.
std::multiset<std::string> Tags(const std::string& path) {
  // A multiset, since -a keeps duplicate tags and the same line can occur more than once.
  std::multiset<std::string> lines;
  // -a lists duplicates, -G1 puts each line's group in brackets in front and -s prints short tag
  // names, giving lines such as "[GPS] GPSLatitude : ...".
  std::istringstream in(Exiftool("-a -G1 -s " + ShellQuote(path)));
  // CurrentIPTCDigest is a digest of the IPTC bytes and so changes with any IPTC edit; file-system
  // and ExifTool-group lines change as well without telling anything about the metadata.
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("[System]") && !line.starts_with("[ExifTool]") &&
        line.find("CurrentIPTCDigest") == std::string::npos)
      lines.insert(line);
  return lines;
}

bool IsPlaceTag(const std::string& line) {
  // Matches a tag line by the short tag name right after any bracketed group: any GPS-prefixed
  // tag, or one of the IPTC and XMP place names, including the two maker note place tags.
  static const std::regex kPlace(
      R"(^\[(GPS|[^\]]*)\]\s+(GPS\w*|City|State|Country|CountryCode|Location|Sub-location|)"
      R"(Province-State|Country-Primary\w+|Location(Created|Shown)\w*|HometownCity|LocationName)\s+:)");
  return std::regex_search(line, kPlace);
}

TEST(PlaceRemovalWithExiftool, RemovesEveryPlaceAndNothingElse) {
  // Without exiftool nothing here can be judged, so the whole test is skipped.
  if (RunCommand("exiftool -ver >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no exiftool";
  const std::vector<Row> rows = {
      {"jpg", "convert {in} {out}", &kCanon, true},
      {"jpg", "convert {in} {out}", &kNikon, true},
      {"jpg", "convert {in} {out}", &kApple, true},
      {"jpg", "convert {in} {out}", &kCasio, true},
      {"jpg", "convert {in} {out}", &kSamsung, true},
      {"heic", "convert {in} PNG24:x.png && heif-enc -q 50 x.png -o {out}", &kApple, false},
      {"avif", "convert {in} PNG24:x.png && avifenc -s 10 x.png {out}", &kSamsung, false},
      {"png", "convert {in} PNG24:{out}", &kCanon, false},
      {"webp", "convert {in} PNG24:x.png && cwebp -quiet x.png -o {out}", &kNikon, false},
      {"tif", "convert {in} {out}", &kCasio, true},
  };
  const test::TempDir dir;
  // One small picture, converted into every row's format.
  const std::string pam = test::MakePam(test::MakePhotoLikePicture(48, 32));
  for (const Row& row : rows) {
    const std::string name = std::string(row.maker->name) + "." + row.kind;
    SCOPED_TRACE(name);
    // Runs the row's command in the temporary directory with the picture as in.pam; made is empty
    // when a converter is missing.
    const auto made = test::RunTool(dir, std::string("cd ") + ShellQuote(dir.Path().string()) +
                                             " && " + row.make, "in.pam", pam, name);
    // GTEST_SKIP returns from the test, so one missing converter also skips every later row.
    if (!made) GTEST_SKIP() << "cannot make " << name;
    const std::string path = dir.Write(name, *made), quoted = ShellQuote(path);
    // The camera's own tags and the places, as a phone or a tagging program writes them.
    std::string places =
        " -GPSLatitude=59.9139 -GPSLatitudeRef=N -GPSLongitude=10.7522 -GPSLongitudeRef=E"
        " -GPSAltitude=23.5 -GPSAltitudeRef=0 -GPSTimeStamp=10:11:12 -GPSDateStamp=2024:05:17"
        " -GPSImgDirection=181.5 -GPSImgDirectionRef=T -XMP-exif:GPSLatitude=59.9139"
        " -XMP-exif:GPSLongitude=10.7522 -XMP-photoshop:City=Oslo -XMP-photoshop:State=Vestland"
        " -XMP-photoshop:Country=Norway -XMP-iptcCore:Location=Wharf -XMP-iptcCore:CountryCode=NOR"
        " -XMP-iptcExt:LocationShownCity=Bergen -XMP-iptcExt:LocationCreatedSublocation=Bryggen";
    // The IPTC-IIM block also gets datasets that are not places, so the test sees them survive
    // removal.
    if (row.iptc)
      places += " -IPTC:City=Oslo -IPTC:Sub-location=Bryggen -IPTC:Province-State=Vestland"
                " -IPTC:Country-PrimaryLocationName=Norway -IPTC:ObjectName=Harbour"
                " -IPTC:By-line=Ola -IPTC:Keywords=boats";
    // Camera and descriptive tags that must come through removal unchanged.
    const std::string others =
        std::string(" -Make=") + ShellQuote(row.maker->make) + " -Model=" + ShellQuote(row.maker->model) +
        " -DateTimeOriginal='2024:05:17 10:11:12' -Artist=Ola -Copyright='(c) Ola'"
        " -LensModel='EF24-70mm f/2.8L II USM' -ExposureTime=1/250 -FNumber=8 -ISO=100"
        " -ImageDescription='Boats in the harbour' -XMP-dc:Title=Boats -XMP-dc:Description=Harbour"
        " -XMP-photoshop:Credit=Ola -XMP-aux:Lens='EF24-70mm'";
    ASSERT_EQ(RunCommand("exiftool -q -q -overwrite_original" + others + places + " " + quoted).status, 0);
    // The byte order handed to the note: big-endian unless the file is a TIFF, whose order is read
    // from its first two bytes.
    const bool big = FindMetadataBlocks(test::ReadFileBytes(path)).Container != TMetadataContainer::Tiff
                         ? true
                         : test::ReadFileBytes(path).starts_with("MM");
    dir.Write("note.bin", row.maker->note(big));
    // The "<=" form makes exiftool take the tag's value from the named file, so the note goes in
    // byte for byte as made.
    ASSERT_EQ(RunCommand("exiftool -q -q -overwrite_original '-MakerNotes<=" + dir.File("note.bin") + "' " + quoted).status, 0);
    if (row.maker->fixBase) {
      // -F asks exiftool to fix the maker note's base offset while rewriting the file, for a note
      // whose offsets count from the TIFF header.
      ASSERT_EQ(RunCommand("exiftool -q -q -F -overwrite_original -Model=" + ShellQuote(row.maker->model) + " " + quoted).status, 0);
    }

    const std::string before = test::ReadFileBytes(path);
    const std::multiset<std::string> tagsBefore = Tags(path);
    // exiftool reads the maker note as the maker's.
    const int noteTags = static_cast<int>(std::count_if(tagsBefore.begin(), tagsBefore.end(), [&](const std::string& line) {
      return line.starts_with(std::string("[") + row.maker->group + "]");
    }));
    EXPECT_GE(noteTags, 2) << row.maker->group;
    // Every place exiftool sees, the reader names.
    const TPlaceTaken place = FindPlaceTaken(before);
    EXPECT_EQ(place.Damage, TMetadataDamage::None) << place.DamageNote;
    // FieldNames joins the names of all found fields into one string, which is searched for each
    // expected name.
    const std::string named = place.FieldNames();
    for (const char* field : {"GPSLatitude", "GPSLongitude", "GPSAltitude", "GPSImgDirection",
                              "XMP exif:GPSLatitude", "XMP photoshop:City", "XMP photoshop:State",
                              "XMP photoshop:Country", "XMP Iptc4xmpCore:Location",
                              "XMP Iptc4xmpExt:LocationShown", "XMP Iptc4xmpExt:LocationCreated"})
      EXPECT_NE(named.find(field), std::string::npos) << field << " not in " << named;
    if (row.iptc) {
      for (const char* field : {"IPTC City", "IPTC Sub-location", "IPTC Province-State"})
        EXPECT_NE(named.find(field), std::string::npos) << field << " not in " << named;
    }
    // An empty placeField means this maker's note holds no place.
    if (*row.maker->placeField) {
      EXPECT_NE(named.find(row.maker->placeField), std::string::npos) << named;
    }

    std::string after = before;
    ASSERT_EQ(RemovePlaceTaken(after), TPlaceRemoval::Removed);
    const std::string clean = dir.Write("clean." + std::string(row.kind), after);
    // Only the named values, IFD0 and the GPS directory changed (and, in a
    // PNG, their chunks' checksums).
    std::vector<TByteRange> edits;
    // Allowed edits: each named field's range, plus, for each GPS directory, its IFD0 range and
    // its blanked ranges.
    for (const TPlaceField& f : place.Fields) edits.push_back(f.Range);
    for (const TGpsDirectory& gps : place.GpsDirectories) {
      edits.push_back(gps.Ifd0);
      edits.insert(edits.end(), gps.Blanks.begin(), gps.Blanks.end());
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      const bool inField = std::any_of(edits.begin(), edits.end(), [&](const TByteRange& r) {
        return i >= r.Offset && i < r.End();
      });
      // A PNG is let off, since each edited chunk's CRC changes outside the named ranges.
      ASSERT_TRUE(inField || std::string(row.kind) == "png") << "byte " << i << " changed";
    }

    // exiftool sees no place, and everything else as it was.
    const std::multiset<std::string> tagsAfter = Tags(clean);
    // Every line that vanished must be a place tag; any other loss fails.
    for (const std::string& line : tagsBefore)
      if (!tagsAfter.count(line)) { EXPECT_TRUE(IsPlaceTag(line)) << "changed: " << line; }
    for (const std::string& line : tagsAfter) {
      for (const char* word : kPlaceWords) EXPECT_EQ(line.find(word), std::string::npos) << line;
      // GPS references and the version may keep nonzero values, so only other new place lines are
      // held to having no digit from 1 to 9 after the colon, as a blanked value reads as zeros.
      const bool reference = line.find("Ref ") != std::string::npos || line.find("GPSVersionID") != std::string::npos;
      if (!tagsBefore.count(line)) {
        EXPECT_TRUE(IsPlaceTag(line)) << "new: " << line;
        if (!reference) {
          EXPECT_FALSE(std::regex_search(line.substr(line.find(':')), std::regex("[1-9]"))) << line;
        }
      }
    }
    // No new warning; the GPS directory's own may go with it.
    const std::string warningsBefore = Exiftool("-validate -warning -a " + quoted);
    std::istringstream warningsAfter(Exiftool("-validate -warning -a " + clean));
    for (std::string line; std::getline(warningsAfter, line);)
      if (line.starts_with("Warning")) { EXPECT_NE(warningsBefore.find(line), std::string::npos) << line; }
    // The reader, run again on the edited bytes, finds no place at all.
    EXPECT_FALSE(FindPlaceTaken(after).TellsPlace());
  }
}

}  // namespace
}  // namespace zelvora
