#include "metadata/CopyExif.h"

#include <algorithm>
#include <map>
#include <vector>

#include "metadata/MetadataBlocks.h"
#include "metadata/TiffIfd.h"
#include "metadata/XmpPlaces.h"

namespace zelvora {
namespace {

// The tags a copy keeps, by IFD.
bool KeptInIfd0(std::uint16_t tag) {
  switch (tag) {
    case 0x010E:  // ImageDescription
    case 0x010F:  // Make
    case 0x0110:  // Model
    case 0x0131:  // Software
    case 0x0132:  // DateTime
    case 0x013B:  // Artist
    case 0x8298:  // Copyright
      return true;
    default:
      return false;
  }
}

bool KeptInExifIfd(std::uint16_t tag) {
  switch (tag) {
    case 0x829A: case 0x829D: case 0x8822: case 0x8827: case 0x8830:  // exposure, ISO
    case 0x9000:                                                      // ExifVersion
    case 0x9003: case 0x9004:                                         // dates taken and digitised
    case 0x9010: case 0x9011: case 0x9012:                            // their time zones
    case 0x9201: case 0x9202: case 0x9203: case 0x9204: case 0x9205:
    case 0x9206: case 0x9207: case 0x9208: case 0x9209: case 0x920A:  // exposure, light, flash, focal length
    case 0x9290: case 0x9291: case 0x9292:                            // sub-seconds
    case 0xA217: case 0xA301:                                         // sensor, scene type
    case 0xA401: case 0xA402: case 0xA403: case 0xA404: case 0xA405:
    case 0xA406: case 0xA408: case 0xA409: case 0xA40A: case 0xA40C:  // modes, zoom, 35 mm focal length
    case 0xA430: case 0xA432: case 0xA433: case 0xA434:               // owner, lens
    case 0xA460:                                                      // composite image
      return true;
    default:
      return false;
  }
}

// Maker notes whose offsets count from their own start, so that the note
// reads the same wherever it is copied, and that keep no place. Others
// (Canon's, Sony's, Panasonic's...) count from the EXIF block's start and
// would point into the wrong bytes of a copy.
bool IsSelfContainedMakerNote(std::string_view note) {
  constexpr std::string_view kApple("Apple iOS\0", 10);
  return note.starts_with(kApple) || note.starts_with("FUJIFILM");
}

// The TIFF structure one APP1 segment holds after its "Exif\0\0".
constexpr std::size_t kMaxExifInJpeg = 0xFFFF - 2 - 6;

struct TField {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::string value;  // little-endian
};

// The value's bytes in little-endian order, each component turned.
std::string LittleEndianValue(std::string_view value, std::uint16_t type, bool bigEndian) {
  std::string out(value);
  if (!bigEndian) return out;
  std::size_t part = TiffTypeSize(type);
  if (type == kTiffRational || type == kTiffSRational) part = 4;
  if (part <= 1) return out;
  for (std::size_t i = 0; i + part <= out.size(); i += part) std::reverse(out.begin() + i, out.begin() + i + part);
  return out;
}

void Put16(std::string& b, std::uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); }
void Put32(std::string& b, std::uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
void Set32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i, v >>= 8) b[at + i] = char(v & 0xFF);
}

// Writes an IFD at the end of out, its long values after it; returns where
// it starts. Pointer entries (to the EXIF and GPS IFDs) are set later by
// the caller through the offsets of their value fields.
std::size_t WriteIfd(std::string& out, std::vector<TField> fields,
                     std::map<std::uint16_t, std::size_t>* valueFields = nullptr) {
  std::sort(fields.begin(), fields.end(), [](const TField& a, const TField& b) { return a.tag < b.tag; });
  const std::size_t at = out.size();
  Put16(out, static_cast<std::uint16_t>(fields.size()));
  std::size_t dataAt = at + 2 + 12 * fields.size() + 4;
  std::string data;
  for (const TField& f : fields) {
    Put16(out, f.tag);
    Put16(out, f.type);
    Put32(out, f.count);
    if (valueFields) (*valueFields)[f.tag] = out.size();
    if (f.value.size() <= 4) {
      out += f.value + std::string(4 - f.value.size(), '\0');
    } else {
      Put32(out, static_cast<std::uint32_t>(dataAt + data.size()));
      data += f.value;
      if (data.size() & 1) data += '\0';
    }
  }
  Put32(out, 0);
  out += data;
  return at;
}

}  // namespace

std::string CopyExifBlock(std::string_view sourceFile, bool withPlace, int width, int height) {
  const TMetadataBlocks blocks = FindMetadataBlocks(sourceFile);
  const std::vector<std::string_view> exif = BlocksOfKind(sourceFile, blocks, TMetadataKind::Exif);
  if (exif.empty()) return {};
  std::vector<TField> ifd0, exifIfd, gps;
  const TMetadataDamage damage = WalkTiffIfds(exif.front(), [&](TIfdKind kind, const TIfdEntry& entry,
                                                                const TIfdReader& reader) {
    if (!entry.ValueInBounds || entry.Value.Size > 65536) return;
    std::vector<TField>* into = nullptr;
    if (kind == TIfdKind::Ifd0 && KeptInIfd0(entry.Tag)) into = &ifd0;
    if (kind == TIfdKind::Exif && KeptInExifIfd(entry.Tag)) into = &exifIfd;
    if (kind == TIfdKind::Exif && entry.Tag == kTagMakerNote && entry.Type == kTiffUndefined &&
        IsSelfContainedMakerNote(reader.Bytes().substr(entry.Value.Offset, entry.Value.Size)))
      into = &exifIfd;
    if (kind == TIfdKind::Gps && withPlace) into = &gps;
    if (!into) return;
    for (const TField& had : *into)
      if (had.tag == entry.Tag) return;  // the first one counts
    into->push_back({entry.Tag, entry.Type, entry.Count,
                     LittleEndianValue(reader.Bytes().substr(entry.Value.Offset, entry.Value.Size),
                                       entry.Type, reader.BigEndian())});
  });
  // A block that loops or points outside gives what was read before.
  (void)damage;
  if (ifd0.empty() && exifIfd.empty() && gps.empty()) return {};

  std::string orientation, colourSpace, pixelsWide, pixelsHigh;
  Put16(orientation, 1);  // the copy is upright
  Put16(colourSpace, 1);  // sRGB
  Put32(pixelsWide, static_cast<std::uint32_t>(std::max(width, 0)));
  Put32(pixelsHigh, static_cast<std::uint32_t>(std::max(height, 0)));
  ifd0.push_back({0x0112, kTiffShort, 1, orientation});
  exifIfd.push_back({0xA001, kTiffShort, 1, colourSpace});
  // What a JPEG's EXIF must hold, at the usual values where the source had
  // none to keep.
  auto ensure = [](std::vector<TField>& ifd, TField field) {
    for (const TField& had : ifd)
      if (had.tag == field.tag) return;
    ifd.push_back(std::move(field));
  };
  const std::string dpi("\x48\0\0\0\1\0\0\0", 8);  // 72/1
  ensure(ifd0, {0x011A, kTiffRational, 1, dpi});
  ensure(ifd0, {0x011B, kTiffRational, 1, dpi});
  ensure(ifd0, {0x0128, kTiffShort, 1, std::string("\2\0", 2)});  // inches
  ensure(ifd0, {0x0213, kTiffShort, 1, std::string("\1\0", 2)});  // centred
  ensure(exifIfd, {0x9000, kTiffUndefined, 4, "0232"});
  ensure(exifIfd, {0x9101, kTiffUndefined, 4, std::string("\1\2\3\0", 4)});  // Y Cb Cr
  ensure(exifIfd, {0xA000, kTiffUndefined, 4, "0100"});
  exifIfd.push_back({0xA002, kTiffLong, 1, pixelsWide});
  exifIfd.push_back({0xA003, kTiffLong, 1, pixelsHigh});
  ifd0.push_back({kTagExifIfd, kTiffLong, 1, std::string(4, '\0')});
  if (!gps.empty()) ifd0.push_back({kTagGpsIfd, kTiffLong, 1, std::string(4, '\0')});

  const auto write = [&] {
    std::string out("II*\0\x08\0\0\0", 8);
    std::map<std::uint16_t, std::size_t> pointers;
    WriteIfd(out, ifd0, &pointers);
    Set32(out, pointers[kTagExifIfd], static_cast<std::uint32_t>(WriteIfd(out, exifIfd)));
    if (!gps.empty()) Set32(out, pointers[kTagGpsIfd], static_cast<std::uint32_t>(WriteIfd(out, gps)));
    return out;
  };
  std::string out = write();
  // A JPEG holds its EXIF in one segment: a large maker note stays behind
  // rather than the whole block.
  if (out.size() > kMaxExifInJpeg) {
    std::erase_if(exifIfd, [](const TField& field) { return field.tag == kTagMakerNote; });
    out = write();
  }
  return out;
}

std::string CopyXmpPacket(std::string_view sourceFile, bool withPlace) {
  const TMetadataBlocks blocks = FindMetadataBlocks(sourceFile);
  const std::vector<std::string_view> packets = BlocksOfKind(sourceFile, blocks, TMetadataKind::Xmp);
  if (packets.empty()) return {};
  std::string packet(packets.front());
  if (withPlace) return packet;
  bool damaged = false;
  const std::vector<TXmpPlace> places = FindXmpPlaces(packet, &damaged);
  if (damaged) return {};
  for (const TXmpPlace& place : places)
    packet.replace(place.Range.Offset, place.Range.Size, std::string(place.Range.Size, ' '));
  return packet;
}

std::string WithXmpSegment(std::string_view jpeg, std::string_view packet) {
  constexpr std::string_view kSignature("http://ns.adobe.com/xap/1.0/\0", 29);
  const std::size_t length = 2 + kSignature.size() + packet.size();
  if (packet.empty() || length > 0xFFFF || !jpeg.starts_with("\xFF\xD8")) return std::string(jpeg);
  // After the JFIF and EXIF segments, which come first.
  std::size_t at = 2;
  while (jpeg.size() >= at + 4 && static_cast<unsigned char>(jpeg[at]) == 0xFF &&
         (static_cast<unsigned char>(jpeg[at + 1]) == 0xE0 || static_cast<unsigned char>(jpeg[at + 1]) == 0xE1)) {
    const std::size_t size = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (at + 2 + size > jpeg.size()) break;
    at += 2 + size;
  }
  std::string segment("\xFF\xE1", 2);
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += std::string(kSignature) + std::string(packet);
  std::string out(jpeg);
  out.insert(at, segment);
  return out;
}

std::string WithExifSegment(std::string_view jpeg, std::string_view tiff) {
  const std::size_t length = 2 + 6 + tiff.size();
  if (tiff.empty() || tiff.size() > kMaxExifInJpeg || !jpeg.starts_with("\xFF\xD8")) return std::string(jpeg);
  std::size_t at = 2;
  // After a JFIF segment, which must stay first.
  if (jpeg.size() >= at + 4 && static_cast<unsigned char>(jpeg[at + 1]) == 0xE0) {
    const std::size_t size = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (at + 2 + size <= jpeg.size()) at += 2 + size;
  }
  std::string segment("\xFF\xE1", 2);
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  segment += std::string("Exif\0\0", 6);
  segment += tiff;
  std::string out(jpeg);
  out.insert(at, segment);
  return out;
}

}  // namespace zelvora
