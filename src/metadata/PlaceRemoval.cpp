#include "metadata/PlaceRemoval.h"

#include <zlib.h>

#include <cstdint>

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
                      const std::vector<TPlaceField>& edits) {
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::size_t length = Be32(file, at);
    if (length > file.size() - at - 12) return;
    const std::size_t data = at + 8, crcAt = data + length;
    bool edited = false;
    for (const TPlaceField& field : edits)
      edited = edited || (field.range.offset < crcAt && field.range.End() > data);
    if (edited && Be32(before, crcAt) == ChunkCrc(before, at + 4, length))
      PutBe32(file, crcAt, ChunkCrc(file, at + 4, length));
    at = crcAt + 4;
  }
}

}  // namespace

TPlaceRemoval RemovePlaceTaken(std::string& file, std::string* why) {
  const TPlaceTaken place = FindPlaceTaken(file);
  if (place.container == TMetadataContainer::Unknown) {
    if (!BytesMayCarryMetadata(file)) return TPlaceRemoval::Unchanged;
    if (why) *why = "not a kind of file whose metadata can be edited";
    return TPlaceRemoval::Refused;
  }
  if (place.damage != TMetadataDamage::None) {
    if (why) *why = place.damageNote;
    return TPlaceRemoval::Refused;
  }
  if (!place.TellsPlace()) return TPlaceRemoval::Unchanged;
  const std::string before = file;
  for (const TPlaceField& field : place.fields)
    file.replace(field.range.offset, field.range.size, field.blank);
  if (place.container == TMetadataContainer::Png) MendPngChecksums(file, before, place.fields);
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
