/*
 * Reads TIFF directories with every offset checked against the bytes. ForTiff checks the header
 * and gives the first IFD's offset. ReadIfd turns one IFD into entries whose values are byte
 * ranges, and Number reads pointers out of them. WalkTiffIfds ties these together: it follows
 * IFD0's chain and the EXIF, GPS, Interop and SubIFD pointers, and reports loops and ranges that
 * run outside.
 */
#include "metadata/TiffIfd.h"

#include <set>

namespace zelvora {

// Unknown types have size 0, which leaves an entry's Value empty and ValueInBounds false.
std::size_t TiffTypeSize(std::uint16_t type) {
  switch (type) {
    case kTiffByte: case kTiffAscii: case kTiffSByte: case kTiffUndefined: return 1;
    case kTiffShort: case kTiffSShort: return 2;
    case kTiffLong: case kTiffSLong: case kTiffFloat: case kTiffIfd: return 4;
    case kTiffRational: case kTiffSRational: case kTiffDouble: return 8;
    default: return 0;
  }
}

std::optional<TIfdReader> TIfdReader::ForTiff(std::string_view tiff, std::uint32_t* firstIfd) {
  if (tiff.size() < 8) return std::nullopt;
  bool big = false;
  if (tiff.starts_with(std::string_view("II*\0", 4))) big = false;
  else if (tiff.starts_with(std::string_view("MM\0*", 4))) big = true;
  else return std::nullopt;
  TIfdReader reader(tiff, big, 0);
  if (firstIfd) *firstIfd = reader.U32(4);
  return reader;
}

std::optional<TIfd> TIfdReader::ReadIfd(std::uint32_t offset) const {
  const std::size_t size = in_.Size();
  // The checks are written as subtractions so a large offset cannot wrap. At least the 2-byte
  // count must follow base_ + offset.
  if (base_ > size || offset > size - base_ || size - base_ - offset < 2) return std::nullopt;
  TIfd ifd;
  ifd.Offset = base_ + offset;
  const std::size_t count = U16(ifd.Offset);
  const std::size_t first = ifd.Offset + 2;
  // All entries, 12 bytes each, must fit after the count. An IFD at 8 with 2 entries uses bytes 10
  // to 33, and its next offset lies at 34.
  if ((size - first) / 12 < count) return std::nullopt;
  ifd.Entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TIfdEntry entry;
    entry.EntryOffset = first + 12 * i;
    entry.Tag = U16(entry.EntryOffset);
    entry.Type = U16(entry.EntryOffset + 2);
    entry.Count = U32(entry.EntryOffset + 4);
    const std::size_t unit = TiffTypeSize(entry.Type);
    const std::uint64_t length = std::uint64_t{unit} * entry.Count;
    // Values of at most 4 bytes sit in the entry's last 4 bytes. Larger ones lie at an offset
    // counted from base_, computed in 64 bits so neither count times size nor base plus offset can
    // wrap.
    if (unit != 0 && length <= 4) {
      entry.Value = {entry.EntryOffset + 8, static_cast<std::size_t>(length)};
      entry.ValueInBounds = true;
    } else if (unit != 0) {
      const std::uint64_t at = std::uint64_t{base_} + U32(entry.EntryOffset + 8);
      entry.ValueInBounds = at <= size && length <= size - at;
      if (entry.ValueInBounds)
        entry.Value = {static_cast<std::size_t>(at), static_cast<std::size_t>(length)};
    }
    ifd.Entries.push_back(entry);
  }
  const std::size_t nextAt = first + 12 * count;
  // When fewer than 4 bytes follow the entries, Next is 0, which the walk takes as no next IFD.
  ifd.Next = size - nextAt >= 4 ? U32(nextAt) : 0;
  return ifd;
}

std::optional<std::uint32_t> TIfdReader::Number(const TIfdEntry& entry, std::uint32_t n) const {
  // Only BYTE, SHORT, LONG and IFD values are read; other types give nullopt.
  if (!entry.ValueInBounds || n >= entry.Count) return std::nullopt;
  switch (entry.Type) {
    case kTiffByte: return in_.U8(entry.Value.Offset + n);
    case kTiffShort: return U16(entry.Value.Offset + 2 * n);
    case kTiffLong: case kTiffIfd: return U32(entry.Value.Offset + 4 * n);
    default: return std::nullopt;
  }
}

TMetadataDamage WalkTiffIfds(
    std::string_view tiff,
    const std::function<void(TIfdKind, const TIfdEntry&, const TIfdReader&)>& visit) {
  std::uint32_t first = 0;
  const auto reader = TIfdReader::ForTiff(tiff, &first);
  if (!reader) return TMetadataDamage::OutOfBounds;
  TMetadataDamage damage = TMetadataDamage::None;
  // Keyed by offset, whatever kind reached it. A second visit is reported as Loop, which replaces
  // earlier damage, while OutOfBounds is only set when nothing was met before.
  std::set<std::uint32_t> seen;
  // Depth-first over the IFDs; a pending IFD is (kind, offset).
  std::vector<std::pair<TIfdKind, std::uint32_t>> pending{{TIfdKind::Ifd0, first}};
  int chainIndex = 0;
  while (!pending.empty()) {
    auto [kind, offset] = pending.back();
    pending.pop_back();
    if (!seen.insert(offset).second) {
      damage = TMetadataDamage::Loop;
      continue;
    }
    const auto ifd = reader->ReadIfd(offset);
    if (!ifd) {
      if (damage == TMetadataDamage::None) damage = TMetadataDamage::OutOfBounds;
      continue;
    }
    std::vector<std::pair<TIfdKind, std::uint32_t>> children;
    // Every entry is visited, pointer entries too, before any IFD they lead to.
    for (const TIfdEntry& entry : ifd->Entries) {
      visit(kind, entry, *reader);
      TIfdKind child = TIfdKind::Exif;
      // GPS is followed only from IFD0 or a SubIFD, Interop only from the EXIF IFD, and SubIFDs
      // only from IFD0. Other tags are plain values.
      if (entry.Tag == kTagExifIfd && (kind == TIfdKind::Ifd0 || kind == TIfdKind::SubIfd)) child = TIfdKind::Exif;
      else if (entry.Tag == kTagGpsIfd && (kind == TIfdKind::Ifd0 || kind == TIfdKind::SubIfd)) child = TIfdKind::Gps;
      else if (entry.Tag == kTagInteropIfd && kind == TIfdKind::Exif) child = TIfdKind::Interop;
      else if (entry.Tag == kTagSubIfds && kind == TIfdKind::Ifd0) child = TIfdKind::SubIfd;
      else continue;
      // A pointer of no length is an empty directory (exiftool: "Empty
      // GPSInfo data"): nothing to read, and nothing wrong.
      if (entry.Count == 0) continue;
      const std::uint32_t count = child == TIfdKind::SubIfd ? entry.Count : 1;
      // Only a SubIFD pointer may hold several offsets, at most 64. A pointer of a type Number
      // cannot read is recorded as OutOfBounds.
      for (std::uint32_t n = 0; n < count && n < 64; ++n) {
        const auto pointer = reader->Number(entry, n);
        if (!pointer) {
          if (damage == TMetadataDamage::None) damage = TMetadataDamage::OutOfBounds;
          break;
        }
        children.emplace_back(child, *pointer);
      }
    }
    // IFD0's chain: IFD1 (the thumbnail); a TIFF file's later pages count
    // as further IFD1s.
    if (ifd->Next != 0 && (kind == TIfdKind::Ifd0 || kind == TIfdKind::Ifd1)) {
      // More than 1024 chain links count as a loop.
      if (++chainIndex > 1024) damage = TMetadataDamage::Loop;
      else children.emplace_back(TIfdKind::Ifd1, ifd->Next);
    }
    // Pushed in reverse so pops follow file order: children in entry order, then the chain's next
    // IFD last.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  return damage;
}

}  // namespace zelvora
