#include "metadata/PlaceRemoval.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <set>

#include "imaging/ImageKind.h"
#include "util/ByteReader.h"

namespace zelvora {
namespace {

void PutBe32(std::string& b, std::size_t at, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) b[at + i] = static_cast<char>(value & 0xFF);
}

std::uint32_t ChunkCrc(std::string_view file, std::size_t typeAt, std::size_t length) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(file.data() + typeAt), static_cast<uInt>(length + 4)));
}

// The CRCs of the PNG chunks that were sound before and hold an edit.
void MendPngChecksums(std::string& file, std::string_view before,
                      const std::vector<TByteRange>& edits) {
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = Be32(file, at);
    if (length > file.size() - at - 12) return;
    const std::size_t data = at + 8, crcAt = data + length;
    bool edited = false;
    for (const TByteRange& range : edits) edited = edited || (range.Offset < crcAt && range.End() > data);
    if (edited && Be32(before, crcAt) == ChunkCrc(before, at + 4, length))
      PutBe32(file, crcAt, ChunkCrc(file, at + 4, length));
    at = crcAt + 4;
  }
}

bool Inside(const TByteRange& inner, const TByteRange& outer) {
  return inner.Offset >= outer.Offset && inner.End() <= outer.End();
}

// Takes IFD0's entry at entry out: the entries after it and the next-IFD
// offset move up 12 bytes, the count drops by one, and the 12 bytes freed
// at the end are zeros.
void DropIfdEntry(std::string& bytes, const TByteRange& ifd, std::size_t entry, bool bigEndian) {
  const std::size_t end = ifd.End();
  bytes.replace(entry, end - entry - 12, bytes.substr(entry + 12, end - entry - 12));
  bytes.replace(end - 12, 12, std::string(12, '\0'));
  const std::uint16_t count = static_cast<std::uint16_t>(TByteReader(bytes, bigEndian).U16(ifd.Offset) - 1);
  bytes[ifd.Offset + (bigEndian ? 0 : 1)] = static_cast<char>(count >> 8);
  bytes[ifd.Offset + (bigEndian ? 1 : 0)] = static_cast<char>(count & 0xFF);
}

// Writes the blanks over every named field, and takes out each GPS
// directory that can go whole; the ranges it changed.
std::vector<TByteRange> BlankPlaces(std::string& bytes, const TPlaceTaken& place) {
  std::vector<TByteRange> edits;
  for (const TPlaceField& field : place.Fields) {
    if (field.InTextChunk) continue;  // written anew after
    bytes.replace(field.Range.Offset, field.Range.Size, field.Blank);
    edits.push_back(field.Range);
  }
  for (const TGpsDirectory& gps : place.GpsDirectories) {
    // A field of another kind inside IFD0 would move away from its range.
    bool movesField = false;
    for (const TPlaceField& field : place.Fields) {
      bool ofGps = false;
      for (const TByteRange& blank : gps.Blanks) ofGps = ofGps || Inside(field.Range, blank);
      movesField = movesField || (!ofGps && field.Range.Offset < gps.Ifd0.End() &&
                                  gps.Ifd0.Offset < field.Range.End());
    }
    if (!gps.Removable || movesField) continue;
    DropIfdEntry(bytes, gps.Ifd0, gps.Entry, gps.BigEndian);
    edits.push_back(gps.Ifd0);
    for (const TByteRange& blank : gps.Blanks) {
      bytes.replace(blank.Offset, blank.Size, std::string(blank.Size, '\0'));
      edits.push_back(blank);
    }
  }
  return edits;
}

// A text chunk's data without its places; empty when the whole chunk
// goes (its keyword names a place), nullopt when it cannot be read.
std::optional<std::string> TextWithoutPlace(std::string_view type, std::string_view data) {
  const std::string_view keyword = data.substr(0, data.find('\0'));
  const TPngTextRole role = PngTextRoleOf(keyword);
  if (role == TPngTextRole::Place) return std::string();
  const std::optional<TPngText> text = ReadPngText(type, data);
  if (!text) return std::nullopt;
  const bool plain = keyword == "XML:com.adobe.xmp";
  std::optional<std::string> profile = plain ? text->Text : DecodeRawProfile(text->Text);
  if (!profile) return std::nullopt;
  const TPlaceTaken place = FindPlaceInProfile(*profile, role);
  if (place.Damage != TMetadataDamage::None) return std::nullopt;
  BlankPlaces(*profile, place);
  return PngTextData(type, data, plain ? *profile : EncodeRawProfile(text->Text, *profile));
}

// Writes the PNG's text chunks that hold a place anew; false when one
// cannot be.
bool RewriteTextChunks(std::string& file, const TPlaceTaken& place) {
  std::set<std::size_t> chunks;
  for (const TPlaceField& field : place.Fields)
    if (field.InTextChunk) chunks.insert(field.Range.Offset);
  if (chunks.empty()) return true;
  std::string out = file.substr(0, 8);
  std::size_t at = 8;
  while (Fits(file.size(), at, 12)) {
    const std::size_t length = Be32(file, at), data = at + 8;
    if (!Fits(file.size(), data, std::size_t{length} + 4)) break;
    const std::size_t end = data + length + 4;
    if (chunks.count(data)) {
      const std::string_view type = std::string_view(file).substr(at + 4, 4);
      const std::optional<std::string> rewritten = TextWithoutPlace(type, std::string_view(file).substr(data, length));
      if (!rewritten) return false;
      if (!rewritten->empty()) {
        std::string chunk(4, '\0');
        PutBe32(chunk, 0, static_cast<std::uint32_t>(rewritten->size()));
        chunk += std::string(type) + *rewritten + std::string(4, '\0');
        PutBe32(chunk, chunk.size() - 4, ChunkCrc(chunk, 4, rewritten->size()));
        out += chunk;
      }
    } else {
      out.append(file, at, end - at);
    }
    at = end;
  }
  out.append(file, at, std::string::npos);
  file = std::move(out);
  return true;
}

}  // namespace

TPlaceRemoval RemovePlaceTaken(std::string& file, std::string* why) {
  const TPlaceTaken place = FindPlaceTaken(file);
  if (place.Container == TMetadataContainer::Unknown) {
    if (!BytesMayCarryMetadata(file)) return TPlaceRemoval::Unchanged;
    if (why) *why = "not a kind of file whose metadata can be edited";
    return TPlaceRemoval::Refused;
  }
  if (place.Damage != TMetadataDamage::None) {
    if (why) *why = place.DamageNote;
    return TPlaceRemoval::Refused;
  }
  if (!place.TellsPlace()) return TPlaceRemoval::Unchanged;
  const std::string before = file;
  const std::vector<TByteRange> edits = BlankPlaces(file, place);
  if (place.Container == TMetadataContainer::Png) {
    MendPngChecksums(file, before, edits);
    if (!RewriteTextChunks(file, place)) {
      file = before;
      if (why) *why = "a text chunk that tells the place cannot be written anew";
      return TPlaceRemoval::Refused;
    }
  }
  // A file built to mislead (a value laid over the directory that names
  // another) can still tell a place once blanked: it is left as it was.
  if (FindPlaceTaken(file).TellsPlace()) {
    file = before;
    if (why) *why = "its place fields lie over one another";
    return TPlaceRemoval::Refused;
  }
  return TPlaceRemoval::Removed;
}

}  // namespace zelvora
