#include "metadata/PlaceTaken.h"

#include <algorithm>
#include <map>

#include "metadata/TiffIfd.h"
#include "metadata/XmpPlaces.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

bool AllBlank(std::string_view value) {
  return value.find_first_not_of(std::string_view("\0 ", 2)) == std::string_view::npos;
}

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

bool IsPositionTag(std::uint16_t tag) { return tag == 2 || tag == 4 || tag == 20 || tag == 22; }

// The version, the units, the status and the measure mode tell no place on
// their own; the hemispheres (N/S, E/W) do.
bool TellsPlace(std::uint16_t tag) {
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
  const char* maker;
  std::string_view signature;  // what the maker note starts with
  std::size_t ifdAt;           // the IFD's offset inside the maker note
  bool offsetsFromNote;        // value offsets count from the note, else from the TIFF header
  std::vector<std::pair<std::uint16_t, const char*>> tags;
};

const std::vector<TMakerNotePlaces>& KnownMakerNotes() {
  static const std::vector<TMakerNotePlaces> kNotes = {
      {"Casio", std::string_view("QVC\0\0\0", 6), 6, false, {{0x3006, "HometownCity"}}},
      {"Panasonic", std::string_view("Panasonic\0\0\0", 12), 12, false,
       {{0x0067, "Location"}, {0x0069, "Country"}, {0x006B, "State"}, {0x006D, "City"},
        {0x006F, "Landmark"}, {0x0080, "City2"}}},
  };
  return kNotes;
}

class TCollector {
 public:
  explicit TCollector(TPlaceTaken& out) : out_(out) {}

  void Add(std::string name, TByteRange range, char blank, bool position) {
    out_.fields.push_back({std::move(name), range, std::string(range.size, blank), position});
  }
  void AddInChunk(std::string name, TByteRange chunk, bool position) {
    out_.fields.push_back({std::move(name), chunk, {}, position, true});
  }
  void Damage(TMetadataDamage damage, std::string note) {
    if (out_.damage != TMetadataDamage::None || damage == TMetadataDamage::None) return;
    out_.damage = damage;
    out_.damageNote = std::move(note);
  }

  // The tags of one maker-note IFD that are places. Maker notes are often
  // left with stale offsets by programs that edit the rest of the file; one
  // that cannot be read is passed over, so that it never keeps the GPS
  // position from being removed.
  void MakerNoteIfd(const TIfdReader& reader, std::uint32_t ifdOffset, std::size_t base,
                    const char* maker,
                    const std::vector<std::pair<std::uint16_t, const char*>>& tags) {
    const auto ifd = reader.ReadIfd(ifdOffset);
    if (!ifd || ifd->entries.size() > 1000) return;
    for (const TIfdEntry& entry : ifd->entries) {
      for (const auto& [tag, name] : tags) {
        if (entry.tag != tag || !entry.valueInBounds) continue;
        if (!AllBlank(reader.Bytes().substr(entry.value.offset, entry.value.size))) {
          Add(std::string(maker) + " " + name, {base + entry.value.offset, entry.value.size}, '\0', false);
        }
      }
    }
  }

  void MakerNote(std::string_view tiff, std::size_t tiffAt, const TIfdReader& reader,
                 const TIfdEntry& note, std::string_view make) {
    if (!note.valueInBounds) return;  // named by the walk of the EXIF block when it matters
    const std::string_view bytes = tiff.substr(note.value.offset, note.value.size);
    for (const TMakerNotePlaces& known : KnownMakerNotes()) {
      if (!bytes.starts_with(known.signature)) continue;
      const std::size_t base = known.offsetsFromNote ? note.value.offset : 0;
      const TIfdReader notes(tiff, reader.BigEndian(), base);
      MakerNoteIfd(notes, static_cast<std::uint32_t>(note.value.offset + known.ifdAt - base), tiffAt,
                   known.maker, known.tags);
      return;
    }
    // Samsung's newer notes are a bare IFD whose offsets count from the
    // note; the older ones are binary ("STMN") and keep no place.
    if ((make.starts_with("SAMSUNG") || make.starts_with("Samsung")) && !bytes.starts_with("STMN")) {
      const TIfdReader notes(tiff, reader.BigEndian(), note.value.offset);
      MakerNoteIfd(notes, 0, tiffAt, "Samsung",
                   {{0x0030, "LocalLocationName"}, {0x0031, "LocationName"}});
    }
  }

  void Exif(std::string_view file, const TByteRange& block) {
    const std::string_view tiff = file.substr(block.offset, block.size);
    std::string make;
    std::vector<std::pair<TIfdEntry, TIfdReader>> notes;
    // What removing the GPS directory whole needs: its pointers, its bytes,
    // and the bytes every other part of the structure uses.
    std::vector<TIfdEntry> gpsPointers;
    std::vector<TByteRange> gpsBytes, usedBytes{{0, 8}};
    bool bigEndian = false;
    const TMetadataDamage damage =
        WalkTiffIfds(tiff, [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader& reader) {
          bigEndian = reader.BigEndian();
          const bool outOfLine = entry.valueInBounds && entry.value.offset != entry.entryOffset + 8;
          std::vector<TByteRange>& bytes = kind == TIfdKind::Gps ? gpsBytes : usedBytes;
          bytes.push_back({entry.entryOffset, 12});
          if (outOfLine) bytes.push_back(entry.value);
          if (entry.tag == kTagGpsIfd && (kind == TIfdKind::Ifd0 || kind == TIfdKind::SubIfd))
            gpsPointers.push_back(kind == TIfdKind::Ifd0 ? entry : TIfdEntry{});
          if (kind == TIfdKind::Ifd0 && entry.tag == 0x010F && entry.valueInBounds)
            make = std::string(tiff.substr(entry.value.offset, entry.value.size));
          if (kind == TIfdKind::Exif && entry.tag == kTagMakerNote) notes.emplace_back(entry, reader);
          if (kind != TIfdKind::Gps || !TellsPlace(entry.tag)) return;
          if (!entry.valueInBounds) {
            Damage(TMetadataDamage::OutOfBounds, "a GPS value lies outside the EXIF block");
            return;
          }
          const std::string_view value = tiff.substr(entry.value.offset, entry.value.size);
          std::string blank(value.size(), '\0');
          const bool rational = entry.type == kTiffRational || entry.type == kTiffSRational;
          if (rational && entry.count == 1) blank[reader.BigEndian() ? 7 : 4] = 1;
          if (AllBlank(value) || value == blank) return;
          out_.fields.push_back({GpsTagName(entry.tag), {block.offset + entry.value.offset, value.size()},
                                 blank, IsPositionTag(entry.tag)});
        });
    if (damage == TMetadataDamage::Loop) Damage(damage, "the IFDs of the EXIF block form a loop");
    if (damage == TMetadataDamage::OutOfBounds) Damage(damage, "an IFD lies outside the EXIF block");
    for (const auto& [entry, reader] : notes) MakerNote(tiff, block.offset, reader, entry, make);
    if (damage == TMetadataDamage::None && gpsPointers.size() == 1 && gpsPointers.front().count == 1)
      GpsDirectory(tiff, block.offset, bigEndian, gpsPointers.front(), gpsBytes, usedBytes);
  }

  void GpsDirectory(std::string_view tiff, std::size_t tiffAt, bool bigEndian,
                    const TIfdEntry& pointer, std::vector<TByteRange> gpsBytes,
                    const std::vector<TByteRange>& usedBytes) {
    const TByteReader in(tiff, bigEndian);
    const std::size_t ifd0 = in.U32(4), gps = in.U32(pointer.value.offset);
    const std::size_t ifd0Size = 2 + 12 * std::size_t{in.U16(ifd0)} + 4;
    const std::size_t gpsSize = 2 + 12 * std::size_t{in.U16(gps)} + 4;
    if (pointer.entryOffset < ifd0 || !Fits(tiff.size(), ifd0, ifd0Size) ||
        !Fits(tiff.size(), gps, gpsSize))
      return;
    gpsBytes.push_back({gps, gpsSize});
    TGpsDirectory directory;
    directory.ifd0 = {tiffAt + ifd0, ifd0Size};
    directory.entry = tiffAt + pointer.entryOffset;
    directory.bigEndian = bigEndian;
    directory.removable = true;
    for (const TByteRange& range : gpsBytes) {
      for (const TByteRange& used : usedBytes)
        if (range.offset < used.End() && used.offset < range.End()) directory.removable = false;
      if (range.offset < ifd0 + ifd0Size && ifd0 < range.End()) directory.removable = false;
      directory.blanks.push_back({tiffAt + range.offset, range.size});
    }
    out_.gpsDirectories.push_back(std::move(directory));
  }

  void Xmp(const TByteRange& block, std::string_view packet, bool piece) {
    bool damaged = false;
    for (const TXmpPlace& place : FindXmpPlaces(packet, &damaged))
      Add("XMP " + place.name, {block.offset + place.range.offset, place.range.size}, ' ',
          place.position);
    // A piece of extended XMP is cut off by nature: what its first piece
    // holds whole is read, the rest (depth maps and the like) passed over.
    if (damaged && !piece) Damage(TMetadataDamage::Unsupported, "an XMP packet is not well-formed");
  }

  void Iptc(const TByteRange& block, std::string_view iptc) {
    static const std::map<int, const char*> kPlaces = {
        {26, "LocationCode"}, {27, "LocationName"}, {90, "City"}, {92, "Sub-location"},
        {95, "Province-State"}, {100, "Country-PrimaryLocationCode"},
        {101, "Country-PrimaryLocationName"}};
    bool damaged = false;
    for (const TIptcDataset& dataset : IptcDatasets(iptc, &damaged)) {
      const auto it = kPlaces.find(dataset.dataset);
      if (dataset.record != 2 || it == kPlaces.end()) continue;
      if (AllBlank(iptc.substr(dataset.value.offset, dataset.value.size))) continue;
      Add(std::string("IPTC ") + it->second,
          {block.offset + dataset.value.offset, dataset.value.size}, ' ', false);
    }
    if (damaged) Damage(TMetadataDamage::OutOfBounds, "an IPTC dataset runs past its block");
  }

  void PngText(std::string_view file, const TByteRange& range) {
    const std::string_view data = file.substr(range.offset, range.size);
    const std::string_view keyword = data.substr(0, data.find('\0'));
    const TPngTextRole role = PngTextRoleOf(keyword);
    if (role == TPngTextRole::None || range.offset < 4) return;
    const std::string chunk = " (PNG text " + std::string(keyword.substr(0, 79)) + ")";
    const std::optional<TPngText> text = ReadPngText(file.substr(range.offset - 4, 4), data);
    if (!text) {
      Damage(TMetadataDamage::Unsupported, "a text chunk cannot be unpacked" + chunk);
      return;
    }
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
    const TPlaceTaken inner = FindPlaceInProfile(*profile, role);
    if (inner.damage != TMetadataDamage::None) Damage(inner.damage, inner.damageNote + chunk);
    for (const TPlaceField& field : inner.fields) AddInChunk(field.name, range, field.position);
  }

 private:
  TPlaceTaken& out_;
};

// Sorts the fields and marks two over the same bytes: that would mean the
// structure points twice at one value, nothing to trust for editing.
void FinishFields(TPlaceTaken& out, TCollector& collect) {
  std::stable_sort(out.fields.begin(), out.fields.end(),
                   [](const TPlaceField& a, const TPlaceField& b) { return a.range.offset < b.range.offset; });
  std::size_t previousEnd = 0;
  for (const TPlaceField& field : out.fields) {
    if (field.inTextChunk) continue;  // one chunk holds many
    if (field.range.offset < previousEnd)
      collect.Damage(TMetadataDamage::Overlap, "two place fields share bytes");
    previousEnd = std::max(previousEnd, field.range.End());
  }
}

}  // namespace

bool TPlaceTaken::HasPosition() const {
  return std::any_of(fields.begin(), fields.end(), [](const TPlaceField& f) { return f.position; });
}

std::string TPlaceTaken::FieldNames() const {
  std::vector<std::string> names;
  std::string joined;
  for (const TPlaceField& field : fields) {
    if (std::find(names.begin(), names.end(), field.name) != names.end()) continue;
    names.push_back(field.name);
    joined += (joined.empty() ? "" : ", ") + field.name;
  }
  return joined;
}

TPlaceTaken FindPlaceTaken(std::string_view file) {
  const TMetadataBlocks blocks = FindMetadataBlocks(file);
  TPlaceTaken out;
  out.container = blocks.container;
  TCollector collect(out);
  collect.Damage(blocks.damage, blocks.damageNote);
  for (const TMetadataBlock& block : blocks.blocks) {
    const std::string_view bytes = file.substr(block.range.offset, block.range.size);
    switch (block.kind) {
      case TMetadataKind::Exif: collect.Exif(file, block.range); break;
      case TMetadataKind::Xmp: collect.Xmp(block.range, bytes, false); break;
      case TMetadataKind::XmpPiece:
        if (block.range.offset >= kXmpPieceOffsetBefore &&
            file.substr(block.range.offset - kXmpPieceOffsetBefore, kXmpPieceOffsetBefore) ==
                std::string_view("\0\0\0\0", 4))
          collect.Xmp(block.range, bytes, true);
        break;
      case TMetadataKind::Iptc: collect.Iptc(block.range, bytes); break;
      case TMetadataKind::PngText: collect.PngText(file, block.range); break;
    }
  }
  FinishFields(out, collect);
  return out;
}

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
  const TByteRange rest{skip, profile.size() - skip};
  switch (role) {
    case TPngTextRole::Exif:
      if (profile.starts_with(kExifHeader)) skip = kExifHeader.size();
      if (!TIfdReader::ForTiff(profile.substr(skip), nullptr))
        collect.Damage(TMetadataDamage::OutOfBounds, "an EXIF profile without a TIFF header");
      else
        collect.Exif(profile, {skip, profile.size() - skip});
      break;
    case TPngTextRole::Xmp: collect.Xmp(rest, profile.substr(skip), false); break;
    case TPngTextRole::Iptc:
      if (profile.starts_with('\x1C') || profile.empty()) {
        collect.Iptc(rest, profile);
      } else {
        bool damaged = false;
        for (const TByteRange& range : IptcInPhotoshopResources(profile, &damaged))
          collect.Iptc(range, profile.substr(range.offset, range.size));
        if (damaged) collect.Damage(TMetadataDamage::OutOfBounds, "a Photoshop resource runs past its profile");
      }
      break;
    case TPngTextRole::None:
    case TPngTextRole::Place:
    case TPngTextRole::App1:
      break;
  }
  FinishFields(out, collect);
  return out;
}

}  // namespace zelvora
