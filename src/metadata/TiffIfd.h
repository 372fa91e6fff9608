#pragma once
// A bounds-checked walker over the IFDs of a TIFF structure: an EXIF block,
// a TIFF file, or a maker note that keeps its own IFD. It only reads; every
// value it hands out is a byte range inside the structure, so an editor can
// overwrite values in place without re-serialising anything.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MetadataDamage.h"
#include "util/ByteReader.h"

namespace zelvora {

// TIFF field types and their sizes (1 BYTE ... 13 IFD; 0 for unknown types).
enum TTiffType : std::uint16_t {
  kTiffByte = 1, kTiffAscii = 2, kTiffShort = 3, kTiffLong = 4, kTiffRational = 5,
  kTiffSByte = 6, kTiffUndefined = 7, kTiffSShort = 8, kTiffSLong = 9, kTiffSRational = 10,
  kTiffFloat = 11, kTiffDouble = 12, kTiffIfd = 13,
};
std::size_t TiffTypeSize(std::uint16_t type);

// Tags that lead to other IFDs.
inline constexpr std::uint16_t kTagExifIfd = 0x8769;
inline constexpr std::uint16_t kTagGpsIfd = 0x8825;
inline constexpr std::uint16_t kTagInteropIfd = 0xA005;
inline constexpr std::uint16_t kTagSubIfds = 0x014A;
inline constexpr std::uint16_t kTagMakerNote = 0x927C;
inline constexpr std::uint16_t kTagXmpPacket = 0x02BC;   // TIFF files: XMP
inline constexpr std::uint16_t kTagIptcNaa = 0x83BB;     // TIFF files: IPTC
inline constexpr std::uint16_t kTagPhotoshop = 0x8649;   // TIFF files: image resources

struct TIfdEntry {
  std::uint16_t Tag = 0;
  std::uint16_t Type = 0;
  std::uint32_t Count = 0;
  std::size_t EntryOffset = 0;  // the 12-byte entry, in the structure's bytes
  TByteRange Value;             // the value's bytes (inside the entry when they fit in 4)
  bool ValueInBounds = false;   // false: count x size overflows or the value lies outside
};

struct TIfd {
  std::size_t Offset = 0;       // where the IFD starts (its entry count)
  std::vector<TIfdEntry> Entries;
  std::uint32_t Next = 0;       // the next IFD's offset as written (0: none)
};

// Reads IFDs from a run of bytes in one byte order. Offsets written in the
// IFDs count from base (the TIFF header for EXIF; some maker notes count
// from their own start).
class TIfdReader {
 public:
  TIfdReader(std::string_view bytes, bool bigEndian, std::size_t base = 0)
      : in_(bytes, bigEndian), base_(base) {}

  // A TIFF structure's reader and its first IFD's offset; nullopt when the
  // bytes do not start with a TIFF header.
  static std::optional<TIfdReader> ForTiff(std::string_view tiff, std::uint32_t* firstIfd);

  // The IFD at base + offset; nullopt when its entry count or entries do not
  // fit in the bytes.
  std::optional<TIfd> ReadIfd(std::uint32_t offset) const;

  std::string_view Bytes() const { return in_.Bytes(); }
  bool BigEndian() const { return in_.BigEndian(); }
  std::size_t Base() const { return base_; }
  // 0 where the number does not lie inside.
  std::uint16_t U16(std::size_t at) const { return in_.U16(at); }
  std::uint32_t U32(std::size_t at) const { return in_.U32(at); }
  // The n-th SHORT or LONG value of an entry (n < Count); nullopt otherwise.
  std::optional<std::uint32_t> Number(const TIfdEntry& entry, std::uint32_t n = 0) const;

 private:
  TByteReader in_;
  std::size_t base_ = 0;
};

// Which IFD of an EXIF block an entry came from.
enum class TIfdKind { Ifd0, Ifd1, Exif, Gps, Interop, SubIfd };

// Walks IFD0 and its chain, the EXIF, GPS and Interop IFDs and TIFF SubIFDs
// of a TIFF structure, calling visit for every entry. Each IFD is visited
// once: a second pointer to one is reported as a loop. Returns the damage
// met (None when the walk was whole); entries read before it are visited.
TMetadataDamage WalkTiffIfds(
    std::string_view tiff,
    const std::function<void(TIfdKind, const TIfdEntry&, const TIfdReader&)>& visit);

}  // namespace zelvora
