/*
 * Finds every field in a picture file that tells where it was taken, so that RemovePlaceTaken can
 * blank it in place. FindPlaceTaken asks FindMetadataBlocks for the file's blocks and hands each
 * one, by kind, to a TCollector. The collector appends fields to the shared TPlaceTaken: each
 * field has a name, its byte range in the file, the blank to write over it and a position flag. It
 * also records GPS directories that may leave IFD0 whole, and keeps only the first damage
 * reported. FindPlaceInProfile does the same for a profile unpacked from a PNG text chunk, with
 * ranges counted from the profile's start, and both finish with FinishFields.
 */
#include "metadata/PlaceTaken.h"

#include <algorithm>
#include <map>

#include "metadata/TiffIfd.h"
#include "metadata/XmpPlaces.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

// True when the value holds only NUL and space bytes, so an empty value counts as blank; "  \0" is
// blank, " 0" is not.
bool AllBlank(std::string_view value) {
  return value.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
}

// Unnamed tags still get a readable name, for example tag 40 gives "GPS 0x0028"; the 16-byte
// buffer holds the 10 characters and the terminator.
std::string GpsTagName(std::uint16_t tag) {
  static const std::map<std::uint16_t, const char*> kNames = {
      {1, "GPSLatitudeRef"}, {2, "GPSLatitude"}, {3, "GPSLongitudeRef"}, {4, "GPSLongitude"},
      {5, "GPSAltitudeRef"}, {6, "GPSAltitude"}, {7, "GPSTimeStamp"}, {8, "GPSSatellites"},
      {9, "GPSStatus"}, {10, "GPSMeasureMode"}, {11, "GPSDOP"}, {12, "GPSSpeedRef"},
      {13, "GPSSpeed"}, {14, "GPSTrackRef"}, {15, "GPSTrack"}, {16, "GPSImgDirectionRef"},
      {17, "GPSImgDirection"}, {18, "GPSMapDatum"}, {19, "GPSDestLatitudeRef"},
      {20, "GPSDestLatitude"}, {21, "GPSDestLongitudeRef"}, {22, "GPSDestLongitude"},
      {23, "GPSDestBearingRef"}, {24, "GPSDestBearing"}, {25, "GPSDestDistanceRef"},
      {26, "GPSDestDistance"}, {27, "GPSProcessingMethod"}, {28, "GPSAreaInformation"},
      {29, "GPSDateStamp"}, {30, "GPSDifferential"}, {31, "GPSHPositioningError"}};
  const auto it = kNames.find(tag);
  if (it != kNames.end()) return it->second;
  char hex[16];
  std::snprintf(hex, sizeof hex, "GPS 0x%04x", tag);
  return hex;
}

// Latitude, longitude and their destination counterparts; only fields from these tags set
// Position, which HasPosition reports.
bool IsPositionTag(std::uint16_t tag) { return tag == 2 || tag == 4 || tag == 20 || tag == 22; }

// The version, the units, the status and the measure mode tell no place on
// their own; the hemispheres (N/S, E/W) do.
bool TellsPlace(std::uint16_t tag) {
  // Any tag not listed, including tags the GPS table does not know, is treated as telling a place.
  switch (tag) {
    case 0: case 5: case 9: case 10: case 12: case 14: case 16: case 23: case 25: case 30:
      return false;
    default:
      return true;
  }
}

// A maker note that keeps places in an IFD of its own: how to find the IFD
// and which of its tags are places.
struct TMakerNotePlaces {
  // Prefix for the names of the fields found in this maker note.
  const char* maker;
  std::string_view signature;  // what the maker note starts with
  std::size_t ifdAt;           // the IFD's offset inside the maker note
  bool offsetsFromNote;        // value offsets count from the note, else from the TIFF header
  // Each tag number of the note's IFD that holds a place, with the name its field gets.
  std::vector<std::pair<std::uint16_t, const char*>> tags;
};

// MakerNote tries these in order and stops at the first signature that matches; in both entries
// ifdAt equals the signature's length, so the IFD starts right after it.
const std::vector<TMakerNotePlaces>& KnownMakerNotes() {
  static const std::vector<TMakerNotePlaces> kNotes = {
      {"Casio", std::string_view("QVC\0\0\0", 6), 6, false, {{0x3006, "HometownCity"}}},
      {"Panasonic", std::string_view("Panasonic\0\0\0", 12), 12, false,
       {{0x0067, "Location"}, {0x0069, "Country"}, {0x006B, "State"}, {0x006D, "City"},
        {0x006F, "Landmark"}, {0x0080, "City2"}}},
  };
  return kNotes;
}

// Holds a reference to the caller's TPlaceTaken, which must outlive the collector; every method
// appends to that one result.
class TCollector {
 public:
  explicit TCollector(TPlaceTaken& out) : out_(out) {}

  // The blank is as long as the range, so writing it over the value never changes the file's
  // length.
  void Add(std::string name, TByteRange range, char blank, bool position) {
    out_.Fields.push_back({std::move(name), range, std::string(range.Size, blank), position});
  }
  // The range is the whole text chunk's data and the blank is empty; InTextChunk tells
  // RemovePlaceTaken to write the chunk anew rather than blank bytes.
  void AddInChunk(std::string name, TByteRange chunk, bool position) {
    out_.Fields.push_back({std::move(name), chunk, {}, position, true});
  }
  // The first real damage wins, and None is ignored, so FindPlaceTaken can always pass on the
  // block finder's damage.
  void Damage(TMetadataDamage damage, std::string note) {
    if (out_.Damage != TMetadataDamage::None || damage == TMetadataDamage::None) return;
    out_.Damage = damage;
    out_.DamageNote = std::move(note);
  }

  // The tags of one maker-note IFD that are places. Maker notes are often
  // left with stale offsets by programs that edit the rest of the file; one
  // that cannot be read is passed over, so that it never keeps the GPS
  // position from being removed.
  void MakerNoteIfd(const TIfdReader& reader, std::uint32_t ifdOffset, std::size_t base,
                    const char* maker,
                    const std::vector<std::pair<std::uint16_t, const char*>>& tags) {
    // An IFD that cannot be read, or that claims more than 1000 entries, is skipped without
    // reporting damage.
    const auto ifd = reader.ReadIfd(ifdOffset);
    if (!ifd || ifd->Entries.size() > 1000) return;
    for (const TIfdEntry& entry : ifd->Entries) {
      for (const auto& [tag, name] : tags) {
        if (entry.Tag != tag || !entry.ValueInBounds) continue;
        // Only non-blank values become fields; the range found in the reader's bytes is moved by
        // base (the TIFF block's offset) into file offsets.
        if (!AllBlank(reader.Bytes().substr(entry.Value.Offset, entry.Value.Size))) {
          Add(std::string(maker) + " " + name, {base + entry.Value.Offset, entry.Value.Size}, '\0', false);
        }
      }
    }
  }

  void MakerNote(std::string_view tiff, std::size_t tiffAt, const TIfdReader& reader,
                 const TIfdEntry& note, std::string_view make) {
    if (!note.ValueInBounds) return;  // named by the walk of the EXIF block when it matters
    const std::string_view bytes = tiff.substr(note.Value.Offset, note.Value.Size);
    for (const TMakerNotePlaces& known : KnownMakerNotes()) {
      if (!bytes.starts_with(known.signature)) continue;
      // Example: a Panasonic note at 0x200 has base 0, so its IFD is read at 0x20C. A note whose
      // offsets count from itself gets base 0x200, and the IFD offset passed is then ifdAt alone.
      const std::size_t base = known.offsetsFromNote ? note.Value.Offset : 0;
      const TIfdReader notes(tiff, reader.BigEndian(), base);
      MakerNoteIfd(notes, static_cast<std::uint32_t>(note.Value.Offset + known.ifdAt - base), tiffAt,
                   known.maker, known.tags);
      return;
    }
    // Samsung's newer notes are a bare IFD whose offsets count from the
    // note; the older ones are binary ("STMN") and keep no place.
    if ((make.starts_with("SAMSUNG") || make.starts_with("Samsung")) && !bytes.starts_with("STMN")) {
      // The reader's base is the note's own offset, so the bare IFD is read at offset 0 of the
      // note.
      const TIfdReader notes(tiff, reader.BigEndian(), note.Value.Offset);
      MakerNoteIfd(notes, 0, tiffAt, "Samsung",
                   {{0x0030, "LocalLocationName"}, {0x0031, "LocationName"}});
    }
  }

  // Walks the EXIF block's IFDs once. Maker notes are read after the walk, so the make from IFD0
  // tag 0x010F is known whatever order the entries arrive in.
  void Exif(std::string_view file, const TByteRange& block) {
    const std::string_view tiff = file.substr(block.Offset, block.Size);
    std::string make;
    std::vector<std::pair<TIfdEntry, TIfdReader>> notes;
    // What removing the GPS directory whole needs: its pointers, its bytes,
    // and the bytes every other part of the structure uses.
    std::vector<TIfdEntry> gpsPointers;
    // usedBytes starts with the 8-byte TIFF header, so GPS bytes that overlap the header keep the
    // directory from being removed.
    std::vector<TByteRange> gpsBytes, usedBytes{{0, 8}};
    bool bigEndian = false;
    const TMetadataDamage damage =
        WalkTiffIfds(tiff, [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader& reader) {
          bigEndian = reader.BigEndian();
          // An entry is 12 bytes with its 4-byte value field at +8; a value stored anywhere else
          // lives out of line and its bytes are claimed too.
          const bool outOfLine = entry.ValueInBounds && entry.Value.Offset != entry.EntryOffset + 8;
          std::vector<TByteRange>& bytes = kind == TIfdKind::Gps ? gpsBytes : usedBytes;
          bytes.push_back({entry.EntryOffset, 12});
          if (outOfLine) bytes.push_back(entry.Value);
          // A pointer from a sub-IFD is stored as a default entry only so that it counts; any
          // second pointer stops the GPS directory from leaving IFD0.
          if (entry.Tag == kTagGpsIfd && (kind == TIfdKind::Ifd0 || kind == TIfdKind::SubIfd))
            gpsPointers.push_back(kind == TIfdKind::Ifd0 ? entry : TIfdEntry{});
          if (kind == TIfdKind::Ifd0 && entry.Tag == 0x010F && entry.ValueInBounds)
            make = std::string(tiff.substr(entry.Value.Offset, entry.Value.Size));
          if (kind == TIfdKind::Exif && entry.Tag == kTagMakerNote) notes.emplace_back(entry, reader);
          if (kind != TIfdKind::Gps || !TellsPlace(entry.Tag)) return;
          if (!entry.ValueInBounds) {
            Damage(TMetadataDamage::OutOfBounds, "a GPS value lies outside the EXIF block");
            return;
          }
          const std::string_view value = tiff.substr(entry.Value.Offset, entry.Value.Size);
          std::string blank(value.size(), '\0');
          const bool rational = entry.Type == kTiffRational || entry.Type == kTiffSRational;
          // A single rational is a numerator then a denominator; the blank is 0/1, with a 1 in the
          // denominator's low byte (index 7 big-endian, index 4 little-endian). A value already
          // 0/1 or all zero is skipped.
          if (rational && entry.Count == 1) blank[reader.BigEndian() ? 7 : 4] = 1;
          if (AllBlank(value) || value == blank) return;
          out_.Fields.push_back({GpsTagName(entry.Tag), {block.Offset + entry.Value.Offset, value.size()},
                                 blank, IsPositionTag(entry.Tag)});
        });
    // Maker notes are still read after a damaged walk; only the GPS directory's removal depends on
    // a clean one.
    if (damage == TMetadataDamage::Loop) Damage(damage, "the IFDs of the EXIF block form a loop");
    if (damage == TMetadataDamage::OutOfBounds) Damage(damage, "an IFD lies outside the EXIF block");
    for (const auto& [entry, reader] : notes) MakerNote(tiff, block.Offset, reader, entry, make);
    // The directory may go whole only after a clean walk, with exactly one pointer, which came
    // from IFD0 and has a count of 1.
    if (damage == TMetadataDamage::None && gpsPointers.size() == 1 && gpsPointers.front().Count == 1)
      GpsDirectory(tiff, block.Offset, bigEndian, gpsPointers.front(), gpsBytes, usedBytes);
  }

  // IFD0's offset is read from header bytes 4 to 8 and the GPS IFD's offset from the pointer's
  // value; an IFD of n entries takes 2 + 12n + 4 bytes, so 5 entries take 66. gpsBytes is taken by
  // value because the GPS IFD itself is appended to it.
  void GpsDirectory(std::string_view tiff, std::size_t tiffAt, bool bigEndian,
                    const TIfdEntry& pointer, std::vector<TByteRange> gpsBytes,
                    const std::vector<TByteRange>& usedBytes) {
    const TByteReader in(tiff, bigEndian);
    const std::size_t ifd0 = in.U32(4), gps = in.U32(pointer.Value.Offset);
    const std::size_t ifd0Size = 2 + 12 * std::size_t{in.U16(ifd0)} + 4;
    const std::size_t gpsSize = 2 + 12 * std::size_t{in.U16(gps)} + 4;
    // The pointer must lie at or after IFD0's start, and both IFDs must fit inside the block.
    if (pointer.EntryOffset < ifd0 || !Fits(tiff.size(), ifd0, ifd0Size) ||
        !Fits(tiff.size(), gps, gpsSize))
      return;
    gpsBytes.push_back({gps, gpsSize});
    TGpsDirectory directory;
    directory.Ifd0 = {tiffAt + ifd0, ifd0Size};
    directory.Entry = tiffAt + pointer.EntryOffset;
    directory.BigEndian = bigEndian;
    directory.Removable = true;
    // Any GPS range that shares bytes with the rest of the structure, or with IFD0 itself, makes
    // the directory not removable; the ranges are still listed as Blanks in file offsets.
    for (const TByteRange& range : gpsBytes) {
      for (const TByteRange& used : usedBytes)
        if (range.Offset < used.End() && used.Offset < range.End()) directory.Removable = false;
      if (range.Offset < ifd0 + ifd0Size && ifd0 < range.End()) directory.Removable = false;
      directory.Blanks.push_back({tiffAt + range.Offset, range.Size});
    }
    out_.GpsDirectories.push_back(std::move(directory));
  }

  // Place ranges come back relative to the packet and are moved by the block's offset; XMP values
  // are blanked with spaces.
  void Xmp(const TByteRange& block, std::string_view packet, bool piece) {
    bool damaged = false;
    for (const TXmpPlace& place : FindXmpPlaces(packet, &damaged))
      Add("XMP " + place.Name, {block.Offset + place.Range.Offset, place.Range.Size}, ' ',
          place.Position);
    // A piece of extended XMP is cut off by nature: what its first piece
    // holds whole is read, the rest (depth maps and the like) passed over.
    if (damaged && !piece) Damage(TMetadataDamage::Unsupported, "an XMP packet is not well-formed");
  }

  // Only record 2 datasets with these numbers count, and blank values are skipped; fields found
  // before a damaged dataset are kept.
  void Iptc(const TByteRange& block, std::string_view iptc) {
    static const std::map<int, const char*> kPlaces = {
        {26, "LocationCode"}, {27, "LocationName"}, {90, "City"}, {92, "Sub-location"},
        {95, "Province-State"}, {100, "Country-PrimaryLocationCode"},
        {101, "Country-PrimaryLocationName"}};
    bool damaged = false;
    for (const TIptcDataset& dataset : IptcDatasets(iptc, &damaged)) {
      const auto it = kPlaces.find(dataset.Dataset);
      if (dataset.Record != 2 || it == kPlaces.end()) continue;
      if (AllBlank(iptc.substr(dataset.Value.Offset, dataset.Value.Size))) continue;
      Add(std::string("IPTC ") + it->second,
          {block.Offset + dataset.Value.Offset, dataset.Value.Size}, ' ', false);
    }
    if (damaged) Damage(TMetadataDamage::OutOfBounds, "an IPTC dataset runs past its block");
  }

  // The chunk type is read from the 4 bytes before the data, hence the range.Offset < 4 check; the
  // keyword is cut to 79 bytes in notes.
  void PngText(std::string_view file, const TByteRange& range) {
    const std::string_view data = file.substr(range.Offset, range.Size);
    const std::string_view keyword = data.substr(0, data.find('\0'));
    const TPngTextRole role = PngTextRoleOf(keyword);
    if (role == TPngTextRole::None || range.Offset < 4) return;
    const std::string chunk = " (PNG text " + std::string(keyword.substr(0, 79)) + ")";
    const std::optional<TPngText> text = ReadPngText(file.substr(range.Offset - 4, 4), data);
    if (!text) {
      Damage(TMetadataDamage::Unsupported, "a text chunk cannot be unpacked" + chunk);
      return;
    }
    // A chunk whose keyword names a place becomes one field over the whole chunk, marked as a
    // position when its keyword contains latitude or longitude in any case.
    if (role == TPngTextRole::Place) {
      const std::string lower = LowerCase(keyword);
      if (!AllBlank(text->Text))
        AddInChunk("PNG " + std::string(keyword), range,
                   lower.find("latitude") != std::string::npos || lower.find("longitude") != std::string::npos);
      return;
    }
    const std::optional<std::string> profile =
        keyword == "XML:com.adobe.xmp" ? std::optional<std::string>(text->Text) : DecodeRawProfile(text->Text);
    if (!profile) {
      Damage(TMetadataDamage::Unsupported, "a raw profile is not hex" + chunk);
      return;
    }
    // Fields found inside the profile are named, but each one points at the whole chunk's range.
    const TPlaceTaken inner = FindPlaceInProfile(*profile, role);
    if (inner.Damage != TMetadataDamage::None) Damage(inner.Damage, inner.DamageNote + chunk);
    for (const TPlaceField& field : inner.Fields) AddInChunk(field.Name, range, field.Position);
  }

 private:
  TPlaceTaken& out_;
};

// Sorts the fields and marks two over the same bytes: that would mean the
// structure points twice at one value, nothing to trust for editing.
void FinishFields(TPlaceTaken& out, TCollector& collect) {
  // The sort is stable, so fields at one offset, such as the many fields of one text chunk, keep
  // the order they were found in.
  std::stable_sort(out.Fields.begin(), out.Fields.end(),
                   [](const TPlaceField& a, const TPlaceField& b) { return a.Range.Offset < b.Range.Offset; });
  std::size_t previousEnd = 0;
  for (const TPlaceField& field : out.Fields) {
    if (field.InTextChunk) continue;  // one chunk holds many
    if (field.Range.Offset < previousEnd)
      collect.Damage(TMetadataDamage::Overlap, "two place fields share bytes");
    // Example: A at [10,20) then B at [15,18) gives 15 < 20, so Overlap. Keeping the largest end
    // means a field that starts inside any earlier, longer field is caught.
    previousEnd = std::max(previousEnd, field.Range.End());
  }
}

}  // namespace

bool TPlaceTaken::HasPosition() const {
  return std::any_of(Fields.begin(), Fields.end(), [](const TPlaceField& f) { return f.Position; });
}

// Each name appears once, in the order of its first field, which FinishFields has sorted by
// offset.
std::string TPlaceTaken::FieldNames() const {
  std::vector<std::string> names;
  std::string joined;
  for (const TPlaceField& field : Fields) {
    if (std::find(names.begin(), names.end(), field.Name) != names.end()) continue;
    names.push_back(field.Name);
    joined += (joined.empty() ? "" : ", ") + field.Name;
  }
  return joined;
}

TPlaceTaken FindPlaceTaken(std::string_view file) {
  const TMetadataBlocks blocks = FindMetadataBlocks(file);
  TPlaceTaken out;
  out.Container = blocks.Container;
  TCollector collect(out);
  // The block finder's damage goes in first, so it takes precedence over anything the collector
  // finds.
  collect.Damage(blocks.Damage, blocks.DamageNote);
  for (const TMetadataBlock& block : blocks.Blocks) {
    const std::string_view bytes = file.substr(block.Range.Offset, block.Range.Size);
    switch (block.Kind) {
      case TMetadataKind::Exif: collect.Exif(file, block.Range); break;
      case TMetadataKind::Xmp: collect.Xmp(block.Range, bytes, false); break;
      case TMetadataKind::XmpPiece:
        // The 4 bytes before a piece hold its offset in the whole packet, so only the first piece,
        // at offset zero, is read.
        if (block.Range.Offset >= kXmpPieceOffsetBefore &&
            file.substr(block.Range.Offset - kXmpPieceOffsetBefore, kXmpPieceOffsetBefore) ==
                std::string_view("\0\0\0\0", 4))
          collect.Xmp(block.Range, bytes, true);
        break;
      case TMetadataKind::Iptc: collect.Iptc(block.Range, bytes); break;
      case TMetadataKind::PngText: collect.PngText(file, block.Range); break;
    }
  }
  FinishFields(out, collect);
  return out;
}

// An App1 profile becomes XMP when it starts with the XMP header, which is then skipped; otherwise
// it is read as EXIF.
TPlaceTaken FindPlaceInProfile(std::string_view profile, TPngTextRole role) {
  TPlaceTaken out;
  TCollector collect(out);
  constexpr std::string_view kExifHeader("Exif\0\0", 6);
  constexpr std::string_view kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
  std::size_t skip = 0;
  if (role == TPngTextRole::App1) {
    if (profile.starts_with(kXmpHeader)) role = TPngTextRole::Xmp, skip = kXmpHeader.size();
    else role = TPngTextRole::Exif;
  }
  // rest is taken after the XMP header is skipped; for IPTC skip is still 0, so rest is the whole
  // profile.
  const TByteRange rest{skip, profile.size() - skip};
  switch (role) {
    case TPngTextRole::Exif:
      // The "Exif\0\0" prefix is optional; ForTiff must accept what follows, or the profile is
      // reported as OutOfBounds.
      if (profile.starts_with(kExifHeader)) skip = kExifHeader.size();
      if (!TIfdReader::ForTiff(profile.substr(skip), nullptr))
        collect.Damage(TMetadataDamage::OutOfBounds, "an EXIF profile without a TIFF header");
      else
        collect.Exif(profile, {skip, profile.size() - skip});
      break;
    case TPngTextRole::Xmp: collect.Xmp(rest, profile.substr(skip), false); break;
    case TPngTextRole::Iptc:
      // Raw IPTC starts with the 0x1C marker, and an empty profile is read the same way; anything
      // else is treated as Photoshop resources holding IPTC blocks.
      if (profile.starts_with('\x1C') || profile.empty()) {
        collect.Iptc(rest, profile);
      } else {
        bool damaged = false;
        for (const TByteRange& range : IptcInPhotoshopResources(profile, &damaged))
          collect.Iptc(range, profile.substr(range.Offset, range.Size));
        if (damaged) collect.Damage(TMetadataDamage::OutOfBounds, "a Photoshop resource runs past its profile");
      }
      break;
    // These roles carry no profile to search, so the result holds no fields.
    case TPngTextRole::None:
    case TPngTextRole::Place:
    case TPngTextRole::App1:
      break;
  }
  FinishFields(out, collect);
  return out;
}

}  // namespace zelvora
