/*
 * These tests check that every container it reads (JPEG, PNG, WebP, HEIF/AVIF and bare TIFF) gives
 * back each Exif, XMP and IPTC block byte for byte. They also check that broken layouts are named
 * by a damage kind and a note. Each file is built in memory by test helpers, then passed to
 * FindMetadataBlocks, and BlocksOfKind turns the result into views over that same file.
 * WalkTiffIfds and IptcDatasets are then tested on their own, including patched offsets that loop
 * or point past the end.
 */
#include "metadata/MetadataBlocks.h"

#include <gtest/gtest.h>

#include <map>

#include "metadata/TiffIfd.h"
#include "support/MetadataFiles.h"

namespace zelvora {
namespace {

using test::MetadataFile;
using test::TiffField;

const std::string kXmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF/></x:xmpmeta>";
// The length of 10 is given so the embedded zero byte stays in the string.
const std::string kIptc = std::string("\x1C\x02\x5A\x00\x05Paris", 10);

std::string SmallExif(bool bigEndian = false) {
  return test::MakeTiff({{0x010F, kTiffAscii, std::string("Cam\0", 4)}},
                        {{0x0001, kTiffAscii, std::string("N\0", 2)}, {0x0002, kTiffRational, std::string(24, '\1')}},
                        bigEndian);
}

// Each view points into file and is copied into a string. A kind with no blocks gets no map entry,
// so the tests' operator[] yields an empty vector to compare against.
std::map<TMetadataKind, std::vector<std::string>> BlocksByKind(const std::string& file) {
  const TMetadataBlocks found = FindMetadataBlocks(file);
  std::map<TMetadataKind, std::vector<std::string>> kinds;
  for (TMetadataKind kind : {TMetadataKind::Exif, TMetadataKind::Xmp, TMetadataKind::Iptc})
    for (std::string_view view : BlocksOfKind(file, found, kind)) kinds[kind].emplace_back(view);
  return kinds;
}

// Every container hands back exactly the bytes that were put in.
TEST(FindMetadataBlocks, FindsEachBlockInEveryContainer) {
  const std::string exif = SmallExif(), bigExif = SmallExif(true);
  struct Case {
    const char* name;
    std::string file;
    TMetadataContainer container;
    std::vector<std::string> exif, xmp, iptc;
  };
  const std::vector<Case> cases = {
      {"jpeg", MetadataFile::Jpeg(exif, kXmp, kIptc), TMetadataContainer::Jpeg, {exif}, {kXmp}, {kIptc}},
      {"jpeg big-endian, no XMP", MetadataFile::Jpeg(bigExif, "", ""), TMetadataContainer::Jpeg, {bigExif}, {}, {}},
      {"png", MetadataFile::Png(exif, kXmp), TMetadataContainer::Png, {exif}, {kXmp}, {}},
      {"webp", MetadataFile::Webp(exif, kXmp), TMetadataContainer::Webp, {exif}, {kXmp}, {}},
      {"heif", MetadataFile::Heif(exif, kXmp, "heic"), TMetadataContainer::Heif, {exif}, {kXmp}, {}},
      {"avif, Exif item in idat", MetadataFile::Heif(exif, kXmp, "avif", /*exifInIdat=*/true),
       TMetadataContainer::Heif, {exif}, {kXmp}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMetadataBlocks found = FindMetadataBlocks(c.file);
    EXPECT_EQ(found.Container, c.container);
    EXPECT_EQ(found.Damage, TMetadataDamage::None) << found.DamageNote;
    auto kinds = BlocksByKind(c.file);
    EXPECT_EQ(kinds[TMetadataKind::Exif], c.exif);
    EXPECT_EQ(kinds[TMetadataKind::Xmp], c.xmp);
    EXPECT_EQ(kinds[TMetadataKind::Iptc], c.iptc);
  }
}

TEST(FindMetadataBlocks, TiffFileIsItsOwnExifAndHoldsXmpAndIptcTags) {
  const std::string tiff = test::MakeTiff(
      {{0x0100, kTiffShort, std::string("\x01\x00", 2)},
       {kTagXmpPacket, kTiffByte, kXmp},
       {kTagIptcNaa, kTiffUndefined, kIptc}},
      {});
  const TMetadataBlocks found = FindMetadataBlocks(tiff);
  EXPECT_EQ(found.Container, TMetadataContainer::Tiff);
  EXPECT_EQ(found.Damage, TMetadataDamage::None) << found.DamageNote;
  auto kinds = BlocksByKind(tiff);
  // A TIFF container's Exif block is the whole file rather than a part of it.
  EXPECT_EQ(kinds[TMetadataKind::Exif], std::vector<std::string>{tiff});
  EXPECT_EQ(kinds[TMetadataKind::Xmp], std::vector<std::string>{kXmp});
  EXPECT_EQ(kinds[TMetadataKind::Iptc], std::vector<std::string>{kIptc});
}

// Hostile structures are named, and nothing outside the file is handed out.
TEST(FindMetadataBlocks, NamesDamage) {
  const std::string exif = SmallExif();
  std::string jpegCut = MetadataFile::Jpeg(exif, kXmp, "");
  // Only 30 bytes remain, so the segment that was written declares a length running past the end.
  jpegCut.resize(30);
  struct Case {
    const char* name;
    std::string file;
    TMetadataDamage damage;
  };
  const std::vector<Case> cases = {
      {"jpeg segment past the end", jpegCut, TMetadataDamage::OutOfBounds},
      {"heif item past the end", MetadataFile::Heif(exif, kXmp, "heic", false, {.exifOffset = 1u << 30}),
       TMetadataDamage::OutOfBounds},
      {"heif items overlapping", MetadataFile::Heif(exif, kXmp, "heic", false, {.xmpOnExif = true}),
       TMetadataDamage::Overlap},
      {"heif item split", MetadataFile::Heif(exif, kXmp, "heic", false, {.splitExif = true}),
       TMetadataDamage::Unsupported},
      {"heif exif header offset past the item",
       MetadataFile::Heif(exif, kXmp, "heic", false, {.exifHeaderOffset = 999}),
       TMetadataDamage::OutOfBounds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMetadataBlocks found = FindMetadataBlocks(c.file);
    EXPECT_EQ(found.Damage, c.damage);
    EXPECT_FALSE(found.DamageNote.empty());
    // This holds even when damage is reported: no block that is returned may reach outside the
    // input.
    for (const TMetadataBlock& block : found.Blocks) EXPECT_LE(block.Range.End(), c.file.size());
  }
}

// Any prefix of a sound file: no crash, no range outside it.
TEST(FindMetadataBlocks, EveryCutOfEveryContainerStaysInBounds) {
  const std::string exif = SmallExif();
  for (const std::string& file :
       {MetadataFile::Jpeg(exif, kXmp, kIptc), MetadataFile::Png(exif, kXmp),
        MetadataFile::Webp(exif, kXmp), MetadataFile::Heif(exif, kXmp, "heic"), exif}) {
    // The loop runs up to and including file.size(), so both the empty prefix and the whole file
    // are tried. The bare exif entry covers the TIFF path.
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
      const std::string part = file.substr(0, cut);
      for (const TMetadataBlock& block : FindMetadataBlocks(part).Blocks)
        ASSERT_LE(block.Range.End(), part.size()) << cut;
    }
  }
}

// This records each visited entry as a (kind, tag) pair in visit order and passes the walk's
// damage result back through the pointer.
std::vector<std::pair<TIfdKind, std::uint16_t>> Walk(const std::string& tiff, TMetadataDamage* damage) {
  std::vector<std::pair<TIfdKind, std::uint16_t>> seen;
  *damage = WalkTiffIfds(tiff, [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader&) {
    seen.emplace_back(kind, entry.Tag);
  });
  return seen;
}

TEST(WalkTiffIfds, VisitsGpsEntriesWithTheirValuesInEitherByteOrder) {
  for (bool big : {false, true}) {
    const std::string tiff = SmallExif(big);
    std::vector<TIfdEntry> gps;
    std::optional<TIfdReader> reader;
    EXPECT_EQ(WalkTiffIfds(tiff,
                           [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader& r) {
                             if (kind == TIfdKind::Gps) gps.push_back(entry);
                             reader = r;
                           }),
              TMetadataDamage::None);
    ASSERT_EQ(gps.size(), 2u);
    EXPECT_EQ(gps[0].Tag, 1);
    // Values come back as an offset and size into the TIFF itself, so the same bytes must show in
    // both byte orders.
    EXPECT_EQ(tiff.substr(gps[0].Value.Offset, gps[0].Value.Size), std::string("N\0", 2));
    EXPECT_EQ(gps[1].Type, kTiffRational);
    EXPECT_EQ(gps[1].Count, 3u);
    EXPECT_EQ(tiff.substr(gps[1].Value.Offset, gps[1].Value.Size), std::string(24, '\1'));
  }
}

TEST(WalkTiffIfds, HostileChainsAreNamed) {
  TMetadataDamage damage{};
  // IFD0's next IFD is itself.
  std::string loop = SmallExif();
  const std::size_t ifd0 = 8, entries = 2;
  // IFD0 has 2 entries, so its next-IFD pointer sits at 8 + 2 + 12*2 = 34. Writing 8 there points
  // IFD0 back at itself.
  test::PutTiff32(loop, ifd0 + 2 + 12 * entries, 8, false);
  Walk(loop, &damage);
  EXPECT_EQ(damage, TMetadataDamage::Loop);
  // The GPS IFD points past the end.
  std::string far = SmallExif();
  // Offset 8 + 2 + 12 + 8 = 30 is the value field of IFD0's second entry, which the walk follows
  // to the GPS IFD.
  test::PutTiff32(far, ifd0 + 2 + 12 * 1 + 8, 0x7FFFFFF0, false);
  const auto seen = Walk(far, &damage);
  EXPECT_EQ(damage, TMetadataDamage::OutOfBounds);
  EXPECT_EQ(seen.size(), 2u);  // IFD0's two entries still visited
  // A value past the end is flagged on its entry, not read.
  std::string value = SmallExif();
  bool flagged = false;
  const std::size_t gpsIfd = test::TiffReadU32(value, ifd0 + 2 + 12 * 1 + 8, false);
  // This writes the value offset of the GPS IFD's second entry, tag 2. Its 24 bytes lie outside
  // the entry, so only the offset is changed.
  test::PutTiff32(value, gpsIfd + 2 + 12 * 1 + 8, 0xFFFFFFF0, false);
  EXPECT_EQ(WalkTiffIfds(value,
                         [&](TIfdKind, const TIfdEntry& entry, const TIfdReader&) {
                           if (entry.Tag == 2) flagged = !entry.ValueInBounds;
                         }),
            TMetadataDamage::None);
  EXPECT_TRUE(flagged);
}

TEST(IptcDatasets, ReadsDatasetsAndNamesCutOnes) {
  bool damaged = true;
  const std::string two = kIptc + std::string("\x1C\x02\x65\x00\x02" "FR", 7) + std::string(3, '\0');
  const auto datasets = IptcDatasets(two, &damaged);
  EXPECT_FALSE(damaged);
  ASSERT_EQ(datasets.size(), 2u);
  EXPECT_EQ(datasets[0].Dataset, 90);
  EXPECT_EQ(two.substr(datasets[0].Value.Offset, datasets[0].Value.Size), "Paris");
  EXPECT_EQ(datasets[1].Dataset, 101);
  // Cutting to 8 bytes leaves the header but only part of the value. No dataset is returned and
  // damaged is set.
  EXPECT_EQ(IptcDatasets(kIptc.substr(0, 8), &damaged).size(), 0u);
  EXPECT_TRUE(damaged);
}

}  // namespace
}  // namespace zelvora
