/*
 * Checks how places are found in picture metadata and removed from it, for every supported
 * container and form. Each test builds a file from small EXIF, XMP, IPTC, maker note or PNG text
 * pieces, asks FindPlaceTaken for the place fields and their byte ranges, then runs
 * RemovePlaceTaken and reads the result again. Removal must change bytes only in the ranges the
 * finder named, keep the file's size and block layout, leave nothing that tells a place and change
 * nothing on a second run. Files the finder reports damaged are refused with a reason and left
 * byte for byte, while unreadable maker notes and cut extended XMP count as no damage.
 */
#include "metadata/PlaceTaken.h"

#include <gtest/gtest.h>

#include "metadata/PlaceRemoval.h"
#include "metadata/PngText.h"
#include "metadata/TiffIfd.h"
#include "metadata/XmpPlaces.h"
#include "support/MetadataFiles.h"

namespace zelvora {
namespace {

using test::MetadataFile;

// Wraps properties in a full XMP packet whose rdf:Description start tag is left open: text that
// starts with ">" closes it and adds elements, while text before the ">" adds attributes.
std::string Packet(std::string_view properties) {
  return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
         "<rdf:Description rdf:about='' xmlns:ps='http://ns.adobe.com/photoshop/1.0/' "
         "xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:dc='http://purl.org/dc/elements/1.1/' "
         "xmlns:Iptc4xmpCore='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/' "
         "xmlns:Iptc4xmpExt='http://iptc.org/std/Iptc4xmpExt/2008-02-29/' "
         "xmlns:drone-dji='http://www.dji.com/drone-dji/1.0/' " +
         std::string(properties) + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Names of the places FindXmpPlaces reports, in its order; damaged is passed through untouched.
std::vector<std::string> XmpNames(const std::string& packet, bool* damaged = nullptr) {
  std::vector<std::string> names;
  for (const TXmpPlace& place : FindXmpPlaces(packet, damaged)) names.push_back(place.Name);
  return names;
}

TEST(FindXmpPlaces, NamesPlacePropertiesByNamespaceInEveryForm) {
  struct Case {
    const char* name;
    std::string properties;
    std::vector<std::string> places;
  };
  // Names keep the packet's own prefixes, such as ps, so matching must go by namespace URI and not
  // by prefix; a structure is named once for its whole content, and exif:GPSVersionID is not
  // named. The last case names nothing: an empty, a self-closed and a blank-only value, a title, a
  // creator's contact city and a City inside a comment.
  const std::vector<Case> cases = {
      {"element with the writer's own prefix", "><ps:City>Oslo</ps:City><ps:Credit>Me</ps:Credit>",
       {"ps:City"}},
      {"attributes", "ps:State='Viken' exif:GPSLatitude='59,54.0N' exif:GPSVersionID='2.3.0.0'>",
       {"ps:State", "exif:GPSLatitude"}},
      {"drone attributes", "drone-dji:GpsLatitude='59.9' drone-dji:AbsoluteAltitude='+12'>",
       {"drone-dji:GpsLatitude", "drone-dji:AbsoluteAltitude"}},
      {"structures", "><Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li rdf:parseType='Resource'>"
                     "<Iptc4xmpExt:City>Bergen</Iptc4xmpExt:City></rdf:li></rdf:Bag>"
                     "</Iptc4xmpExt:LocationCreated><Iptc4xmpCore:Location>Wharf</Iptc4xmpCore:Location>",
       {"Iptc4xmpExt:LocationCreated", "Iptc4xmpCore:Location"}},
      {"empty values and other properties",
       "ps:City=''><ps:Country/><ps:State>  </ps:State><dc:title>Oslo</dc:title>"
       "<Iptc4xmpCore:CreatorContactInfo><Iptc4xmpCore:CiAdrCity>Oslo</Iptc4xmpCore:CiAdrCity>"
       "</Iptc4xmpCore:CreatorContactInfo><!-- <ps:City>x</ps:City> -->",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as true, so the check sees FindXmpPlaces clear it for a whole packet.
    bool damaged = true;
    EXPECT_EQ(XmpNames(Packet(c.properties), &damaged), c.places);
    EXPECT_FALSE(damaged);
  }
  // A packet cut inside an element: the complete City before the cut is still named, and the cut
  // sets damaged.
  bool damaged = false;
  EXPECT_EQ(XmpNames(Packet("><ps:City>Oslo</ps:City><ps:Country>No"), &damaged),
            std::vector<std::string>{"ps:City"});
  EXPECT_TRUE(damaged);
}

// A file of every container with GPS, XMP and IPTC places.
struct TaggedFile {
  const char* name;
  std::string bytes;
  // Names the finder must report; they are compared after sorting, so their order does not matter.
  std::vector<std::string> fields;
};

std::vector<TaggedFile> TaggedFiles() {
  // The GPS directory holds a version entry (tag 0), the latitude reference, a latitude and an
  // altitude, and the version is not among the expected names.
  const std::string exif = test::MakeTiff(
      {{0x010F, kTiffAscii, std::string("Cam\0", 4)}},
      {{0x0000, kTiffByte, std::string("\2\3\0\0", 4)},
       {0x0001, kTiffAscii, std::string("N\0", 2)},
       {0x0002, kTiffRational, std::string(24, '\1')},
       {0x0006, kTiffRational, std::string("\x0C\0\0\0\1\0\0\0", 8)}});
  const std::string xmp = Packet("><ps:City>Oslo</ps:City><dc:title>T</dc:title>");
  // Two IIM datasets, of which only the first is a place (IPTC City).
  const std::string iptc = std::string("\x1C\x02\x5A\x00\x04Oslo\x1C\x02\x78\x00\x02Hi", 16);
  // Names for the containers that are given EXIF and XMP but no IPTC; the TIFF is the bare EXIF
  // block and so has no XMP name either.
  const std::vector<std::string> all = {"GPSLatitudeRef", "GPSLatitude", "GPSAltitude", "XMP ps:City"};
  return {
      {"jpeg", MetadataFile::Jpeg(exif, xmp, iptc),
       {"GPSLatitudeRef", "GPSLatitude", "GPSAltitude", "XMP ps:City", "IPTC City"}},
      {"png", MetadataFile::Png(exif, xmp), all},
      {"webp", MetadataFile::Webp(exif, xmp), all},
      {"heif", MetadataFile::Heif(exif, xmp, "heic"), all},
      {"avif", MetadataFile::Heif(exif, xmp, "avif", true), all},
      {"tiff", exif, {"GPSLatitudeRef", "GPSLatitude", "GPSAltitude"}},
  };
}

TEST(RemovePlaceTaken, BlanksExactlyTheNamedFieldsInEveryContainer) {
  for (const TaggedFile& f : TaggedFiles()) {
    SCOPED_TRACE(f.name);
    const TPlaceTaken before = FindPlaceTaken(f.bytes);
    std::vector<std::string> names;
    for (const TPlaceField& field : before.Fields) names.push_back(field.Name);
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = f.fields;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(before.HasPosition());

    std::string edited = f.bytes;
    ASSERT_EQ(RemovePlaceTaken(edited), TPlaceRemoval::Removed);
    // Removal overwrites in place, so the length stays and byte positions still compare one for
    // one.
    ASSERT_EQ(edited.size(), f.bytes.size());
    // Every changed byte lies in a named field, IFD0 or the GPS directory
    // (or a PNG checksum).
    ASSERT_EQ(before.GpsDirectories.size(), 1u);
    // The file's one GPS directory adds its blanked ranges and its IFD0 range to the field ranges
    // as allowed edits.
    std::vector<TByteRange> edits = before.GpsDirectories.front().Blanks;
    edits.push_back(before.GpsDirectories.front().Ifd0);
    for (const TPlaceField& field : before.Fields) edits.push_back(field.Range);
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (edited[i] == f.bytes[i]) continue;
      bool inField = false;
      for (const TByteRange& range : edits) inField = inField || (i >= range.Offset && i < range.End());
      // A PNG's chunk CRCs change outside these ranges, so PNG bytes are not held to them.
      EXPECT_TRUE(inField || std::string(f.name) == "png") << "byte " << i;
    }
    EXPECT_FALSE(FindPlaceTaken(edited).TellsPlace());
    // The metadata blocks keep their kinds and positions; only their content changed.
    EXPECT_EQ(FindMetadataBlocks(edited).Blocks, FindMetadataBlocks(f.bytes).Blocks);
    // Done once, done: the second removal leaves the file alone.
    std::string again = edited;
    EXPECT_EQ(RemovePlaceTaken(again), TPlaceRemoval::Unchanged);
    EXPECT_EQ(again, edited);
  }
}

// IFD0's tags as (tag, the 12 bytes of the entry) in order, and the GPS pointer's count.
std::vector<std::string> Ifd0Entries(std::string_view tiff) {
  std::vector<std::string> entries;
  // WalkTiffIfds calls back once for each entry with the kind of its directory; only IFD0's
  // entries are kept, as raw bytes in the file's order.
  WalkTiffIfds(tiff, [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader&) {
    if (kind == TIfdKind::Ifd0) entries.emplace_back(tiff.substr(entry.EntryOffset, 12));
  });
  return entries;
}

// The GPS directory goes whole, hemispheres and all: IFD0 loses the
// pointer's entry and nothing else; the directory is zeros; the EXIF IFD
// and the values of IFD0 stay where they were.
TEST(RemovePlaceTaken, TakesOutTheGpsDirectoryWhole) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big);
    // Puts a little-endian literal into the file's order by reversing its bytes when big: \x10 \0
    // becomes \0 \x10, and both read as 16.
    auto le = [big](std::string v) { return big ? std::string(v.rbegin(), v.rend()) : v; };
    // Arguments: IFD0 entries, GPS entries, byte order and EXIF IFD entries; the GPS directory
    // holds both hemisphere references.
    const std::string tiff = test::MakeTiff(
        {{0x010F, kTiffAscii, std::string("Camera make\0", 12)}, {0x0131, kTiffAscii, "Zelvora\0"}},
        {{0x0000, kTiffByte, std::string("\2\3\0\0", 4)}, {0x0001, kTiffAscii, std::string("S\0", 2)},
         {0x0002, kTiffRational, std::string(24, '\1')}, {0x0003, kTiffAscii, std::string("E\0", 2)}},
        big, {{0x9003, kTiffAscii, "2024:05:17 10:11:12\0"}, {0xA002, kTiffShort, le(std::string("\x10\0", 2))}});
    std::string file = tiff;
    ASSERT_EQ(RemovePlaceTaken(file), TPlaceRemoval::Removed);
    // The expected IFD0 is the original minus the entry whose tag, read in the file's order, is
    // the GPS pointer; every other entry keeps its 12 bytes.
    std::vector<std::string> expected = Ifd0Entries(tiff);
    std::erase_if(expected, [&](const std::string& e) {
      return TByteReader(e, big).U16(0) == kTagGpsIfd;
    });
    EXPECT_EQ(Ifd0Entries(file), expected);
    const TPlaceTaken before = FindPlaceTaken(tiff);
    ASSERT_EQ(before.GpsDirectories.size(), 1u);
    // Every range the finder gave for the directory now reads as zeros.
    for (const TByteRange& blank : before.GpsDirectories.front().Blanks)
      EXPECT_EQ(file.substr(blank.Offset, blank.Size), std::string(blank.Size, '\0'));
    // The EXIF IFD's date and IFD0's make value remain in place.
    EXPECT_NE(file.find("2024:05:17 10:11:12"), std::string::npos);
    EXPECT_NE(file.find("Camera make"), std::string::npos);
    const TPlaceTaken after = FindPlaceTaken(file);
    EXPECT_EQ(after.Damage, TMetadataDamage::None) << after.DamageNote;
    // With the pointer gone, the finder sees no GPS directory and reports no damage for the zeroed
    // bytes.
    EXPECT_TRUE(after.GpsDirectories.empty());
    EXPECT_EQ(file.size(), tiff.size());
  }
}

// A GPS pointer of no length (exiftool's "Empty GPSInfo data") or an empty
// directory is no damage and tells no place.
TEST(FindPlaceTaken, EmptyGpsDirectoryIsNoDamage) {
  // A GPS directory holding only the version entry, which tells no place.
  std::string tiff = test::MakeTiff({}, {{0x0000, kTiffByte, std::string("\2\3\0\0", 4)}});
  std::string emptyPointer = tiff;
  // IFD0 of this little-endian TIFF starts at offset 8.
  const auto ifd0 = TIfdReader(tiff, false).ReadIfd(8);
  ASSERT_TRUE(ifd0);
  for (const TIfdEntry& entry : ifd0->Entries)
    if (entry.Tag == kTagGpsIfd) test::PutTiff32(emptyPointer, entry.EntryOffset + 4, 0, false);
  // Both the empty directory and the zero-length pointer, each inside a JPEG.
  for (const std::string& exif : {tiff, emptyPointer}) {
    const std::string jpeg = MetadataFile::Jpeg(exif, "", "");
    const TPlaceTaken place = FindPlaceTaken(jpeg);
    EXPECT_EQ(place.Damage, TMetadataDamage::None) << place.DamageNote;
    EXPECT_FALSE(place.TellsPlace());
  }
}

TEST(RemovePlaceTaken, MakerNotePlaces) {
  // The first note has one entry whose four-byte ASCII value sits inside the entry, then a zero
  // next pointer. In the second, the value offset 0x12 = 18 is 2 count bytes + one 12-byte entry +
  // 4 next-pointer bytes, so its 8-byte text follows the IFD at once.
  const std::string casio = std::string("QVC\0\0\0\1\0", 8) + std::string("\x06\x30\x02\0\4\0\0\0Oslo", 12) +
                            std::string(4, '\0');
  // Samsung: a bare IFD whose offsets count from the note.
  const std::string samsung = std::string("\1\0", 2) + std::string("\x31\0\x02\0\x08\0\0\0\x12\0\0\0", 12) +
                              std::string(4, '\0') + std::string("Bergen\0\0", 8);
  struct Case {
    const char* make;
    std::string note;
    std::string field;
  };
  // field is the expected FieldNames; an empty field means nothing is named and removal reports
  // Unchanged.
  for (const Case& c : {Case{"CASIO", casio, "Casio HometownCity"},
                        Case{"SAMSUNG", samsung, "Samsung LocationName"},
                        Case{"Apple", std::string("Apple iOS\0\0\1MM\0\0", 16), ""},
                        // Notes that cannot be read are passed over, never a reason to refuse.
                        Case{"SAMSUNG", "STMN0100" + std::string(40, '\xFF'), ""},
                        Case{"CASIO", std::string("QVC\0\0\0\xFF\xFF", 8), ""}}) {
    SCOPED_TRACE(c.make);
    // The note goes into the EXIF IFD under kTagMakerNote, and Make tells the reader which layout
    // to expect.
    std::string tiff = test::MakeTiff({{0x010F, kTiffAscii, std::string(c.make) + '\0'}}, {}, false,
                                      {{kTagMakerNote, kTiffUndefined, c.note}});
    std::string file = MetadataFile::Jpeg(tiff, "", "");
    EXPECT_EQ(FindPlaceTaken(file).FieldNames(), c.field);
    EXPECT_EQ(FindPlaceTaken(file).Damage, TMetadataDamage::None);
    EXPECT_EQ(RemovePlaceTaken(file), c.field.empty() ? TPlaceRemoval::Unchanged : TPlaceRemoval::Removed);
    EXPECT_FALSE(FindPlaceTaken(file).TellsPlace());
  }
}

// A phone's extended XMP (a depth map in pieces) is cut by nature: the
// places of its first piece are read, the cuts are no damage.
TEST(RemovePlaceTaken, ExtendedXmpPiecesAreNoDamage) {
  // An extended packet with a place attribute and 300 bytes of data, to be sent in two pieces.
  const std::string extended =
      Packet("ps:City='Oslo' GDepth:Data='" + std::string(300, 'A') + "'>");
  // The main XMP holds a country of its own.
  std::string jpeg = MetadataFile::Jpeg("", Packet("><ps:Country>Norway</ps:Country>"), "");
  const std::size_t cut = extended.find("GDepth:Data") + 50;  // the first piece ends in the data
  for (std::size_t offset : {std::size_t{0}, cut}) {
    // First piece: bytes 0 up to cut; second piece: from cut to the end, so it starts inside the
    // data attribute.
    const std::string piece = extended.substr(offset, offset ? std::string::npos : cut);
    // Payload of an extended XMP segment: the NUL-ended namespace (35 bytes), a 32-character id, a
    // four-byte full length and the piece's four-byte big-endian offset, then the piece itself.
    std::string payload = std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'F') +
                          std::string("\0\0\x01\x90", 4) +
                          std::string{'\0', '\0', char(offset >> 8), char(offset & 0xFF)} + piece;
    // A JPEG segment length counts its own two bytes but not the marker.
    const std::size_t length = payload.size() + 2;
    // Each segment goes just before the start-of-scan marker, so the second piece lands after the
    // first.
    jpeg.insert(jpeg.find("\xFF\xDA"), std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + payload);
  }
  // The main packet's country comes first, then the city from the first piece; the second piece
  // starts mid-attribute and yields no name.
  EXPECT_EQ(FindPlaceTaken(jpeg).FieldNames(), "XMP ps:Country, XMP ps:City");
  ASSERT_EQ(RemovePlaceTaken(jpeg), TPlaceRemoval::Removed);
  EXPECT_EQ(jpeg.find("Oslo"), std::string::npos);
  EXPECT_EQ(jpeg.find("Norway"), std::string::npos);
}

// Damaged files are refused whole: not one byte changes.
TEST(RemovePlaceTaken, RefusesHostileFilesUntouched) {
  // A GPS directory with a latitude whose 24 bytes lie outside its entry and are reached through
  // an offset.
  const std::string exif = test::MakeTiff({}, {{0x0002, kTiffRational, std::string(24, '\1')}});
  const std::string xmp = Packet("><ps:City>Oslo</ps:City>");
  std::string loop = exif;  // the GPS IFD's next pointer is ignored; make IFD0 point to itself
  // 8 + 2 + 12 is the next-IFD field after IFD0's count and one entry, and 8 is IFD0's own offset.
  test::PutTiff32(loop, 8 + 2 + 12, 8, false);
  std::string valueOutside = exif;
  // 8 + 2 + 8 reads the value field of IFD0's first entry, the GPS pointer.
  const std::size_t gps = test::TiffReadU32(exif, 8 + 2 + 8, false);
  // gps + 2 + 8 is the first GPS entry's value field; its offset now points far past the end of
  // the data.
  test::PutTiff32(valueOutside, gps + 2 + 8, 0xFFFFFF00, false);
  struct Case {
    const char* name;
    std::string file;
  };
  // The HEIF options lay the XMP item over the EXIF item's bytes, or move the EXIF item to 1 <<
  // 30, past the file; the PNG's XMP is cut inside a tag.
  for (const Case& c : {Case{"ifd loop", MetadataFile::Jpeg(loop, xmp, "")},
                        Case{"gps value past the end", MetadataFile::Jpeg(valueOutside, xmp, "")},
                        Case{"heif items overlapping", MetadataFile::Heif(exif, xmp, "heic", false, {.xmpOnExif = true})},
                        Case{"heif item past the end", MetadataFile::Heif(exif, xmp, "heic", false, {.exifOffset = 1u << 30})},
                        Case{"broken xmp", MetadataFile::Png(exif, Packet("><ps:City>Oslo</ps:City><a"))}}) {
    SCOPED_TRACE(c.name);
    std::string file = c.file, why;
    // Refused leaves the bytes as given and fills why with a reason.
    EXPECT_EQ(RemovePlaceTaken(file, &why), TPlaceRemoval::Refused);
    EXPECT_EQ(file, c.file);
    EXPECT_FALSE(why.empty());
  }
}

}  // namespace
}  // namespace zelvora

namespace zelvora {
namespace {

using namespace std::string_literals;

// ImageMagick's raw profile: name, length, then the bytes in hex lines.
std::string RawProfile(std::string_view name, std::string_view bytes) {
  char length[16];
  std::snprintf(length, sizeof length, "%8zu", bytes.size());
  std::string text = "\n" + std::string(name) + "\n" + length;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 36 == 0) text += '\n';
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
    text += hex;
  }
  return text + "\n";
}

// A text chunk; compressed ones packed by the reader's own writer.
std::string TextChunk(std::string_view type, std::string_view keyword, std::string_view text) {
  // The keyword and its NUL; zTXt adds a compression method byte, and iTXt a compression flag of
  // 1, method 0 and the NULs of an empty language tag and translated keyword.
  std::string head = std::string(keyword) + '\0';
  if (type == "zTXt") head += '\0';
  if (type == "iTXt") head += std::string("\1\0\0\0", 4);
  return MetadataFile::PngChunk(type, PngTextData(type, head, text));
}

// The places in PNG text chunks, in each form the tools write them: named,
// removed (the chunk dropped or its profile edited and packed again), and
// the chunks of no concern left byte for byte.
TEST(RemovePlaceTaken, PngTextChunks) {
  // The EXIF has a make and two GPS fields, and the XMP and IPTC each have one place and one
  // title, so every removal leaves a word behind.
  const std::string exif = test::MakeTiff({{0x010F, kTiffAscii, std::string("Cam\0", 4)}},
                                          {{0x0001, kTiffAscii, std::string("S\0", 2)},
                                           {0x0002, kTiffRational, std::string(24, '\1')}});
  const std::string xmp = Packet("><ps:City>Oslo</ps:City><dc:title>Boats</dc:title>");
  // The literal is split before Boats so that the hex escape ends at 05; 19 is the length of the
  // two datasets.
  const std::string iptc("\x1C\x02\x5A\x00\x04Oslo\x1C\x02\x05\x00\x05" "Boats", 19);
  // An image resource block around the IPTC: its length field 0x13 is the 19 IPTC bytes, and the
  // trailing NUL pads that odd length to an even one.
  const std::string resources = std::string("8BIM\x04\x04\0\0", 8) + std::string("\0\0\0\x13", 4) + iptc + '\0';
  // A chunk of no concern, which must survive byte for byte.
  const std::string comment = TextChunk("tEXt", "Comment", "Harbour at dawn");
  struct Case {
    const char* name;
    std::string chunk;
    std::string fields;  // empty: damaged, refused
    const char* kept;    // what the file still holds after removal, inflated
  };
  // Single tags and properties written by ImageMagick are named with a PNG prefix; the raw profile
  // and iTXt cases carry whole profiles whose words other than places must survive. The last two
  // cases, a raw profile that is not hex and a zTXt built directly so its data does not inflate,
  // are damage and refused.
  const std::vector<Case> cases = {
      {"ImageMagick's EXIF tag", TextChunk("tEXt", "exif:GPSLatitude", "59/1, 54/1, 0/1"),
       "PNG exif:GPSLatitude", ""},
      {"ImageMagick's XMP property", TextChunk("zTXt", "photoshop:City", "Oslo"), "PNG photoshop:City", ""},
      {"raw xmp, compressed", TextChunk("zTXt", "Raw profile type xmp", RawProfile("xmp", xmp)),
       "XMP ps:City", "Boats"},
      {"raw exif", TextChunk("tEXt", "Raw profile type exif", RawProfile("exif", "Exif\0\0"s + exif)),
       "GPSLatitudeRef, GPSLatitude", "Cam"},
      {"raw iptc in Photoshop resources",
       TextChunk("zTXt", "Raw profile type iptc", RawProfile("iptc", resources)), "IPTC City", "Boats"},
      {"xmp in a compressed iTXt", TextChunk("iTXt", "XML:com.adobe.xmp", xmp), "XMP ps:City", "Boats"},
      {"raw profile that is no hex", TextChunk("tEXt", "Raw profile type xmp", "\nxmp\n 3\nOslo\n"), "", ""},
      {"compressed text that does not inflate",
       MetadataFile::PngChunk("zTXt", "Raw profile type xmp\0\0Oslo"s), "", ""},
  };
  // Each case's chunk follows the comment chunk in an otherwise bare PNG.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = MetadataFile::Png("", "", comment + c.chunk);
    const TPlaceTaken before = FindPlaceTaken(png);
    EXPECT_EQ(before.FieldNames(), c.fields);
    // Damage is reported exactly for the cases expected to be refused.
    EXPECT_EQ(before.Damage != TMetadataDamage::None, c.fields.empty()) << before.DamageNote;
    std::string edited = png;
    ASSERT_EQ(RemovePlaceTaken(edited), c.fields.empty() ? TPlaceRemoval::Refused : TPlaceRemoval::Removed);
    // Refused files are not examined further.
    if (c.fields.empty()) continue;
    const TPlaceTaken after = FindPlaceTaken(edited);
    EXPECT_FALSE(after.TellsPlace()) << after.FieldNames();
    EXPECT_EQ(after.Damage, TMetadataDamage::None) << after.DamageNote;
    EXPECT_NE(edited.find(comment), std::string::npos);
    // The image data and the end chunk still close the file.
    EXPECT_TRUE(edited.ends_with(MetadataFile::PngChunk("IDAT", "PIXELS") + MetadataFile::PngChunk("IEND", "")));
    // What is left of the chunk still holds every other word.
    std::string words;
    for (const TMetadataBlock& block : FindMetadataBlocks(edited).Blocks) {
      if (block.Kind != TMetadataKind::PngText) continue;
      // A PNG chunk's type sits in the four bytes before its data, where the block's range starts.
      const auto text = ReadPngText(edited.substr(block.Range.Offset - 4, 4),
                                    edited.substr(block.Range.Offset, block.Range.Size));
      ASSERT_TRUE(text);
      // Raw profiles are decoded to their bytes before the search; other text is searched as it
      // is.
      const auto profile = DecodeRawProfile(text->Text);
      words += profile ? *profile : text->Text;
    }
    if (*c.kept) { EXPECT_NE(words.find(c.kept), std::string::npos) << words; }
    // No place word is left in any text chunk.
    EXPECT_EQ(words.find("Oslo"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvora
