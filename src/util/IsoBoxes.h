#pragma once
// The boxes of an ISO base media file (HEIF, AVIF, MP4, QuickTime, CR3),
// read without trusting a single length: every box and every field is
// checked against the bytes of the box that holds it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "util/ByteReader.h"

namespace zelvora {

// One box: its header starts at Start, its contents at Payload, and it
// ends at End (all offsets into the bytes it was read from).
struct TIsoBox {
  std::string_view Type;
  std::size_t Start = 0;
  std::size_t Payload = 0;
  std::size_t End = 0;
  std::string_view Body(std::string_view bytes) const { return bytes.substr(Payload, End - Payload); }
};

// A box's header from its first bytes (8, or 16 for a 64-bit size), with
// space bytes left in what holds it. Size 0 ("to the end") gives space and
// ToEnd. Nullopt when the header is cut short or the box does not fit.
struct TIsoBoxHeader {
  std::string_view Type;  // a view into head
  std::uint64_t Size = 0;
  unsigned HeaderSize = 8;
  bool ToEnd = false;
};
std::optional<TIsoBoxHeader> IsoBoxHeader(std::string_view head, std::uint64_t space);

// The boxes laid one after another in bytes[at, end), appended to boxes.
// Stops at the first one that does not fit and returns false then; the
// boxes before it are kept.
bool ReadBoxes(std::string_view bytes, std::size_t at, std::size_t end, std::vector<TIsoBox>& boxes);
// The boxes inside box; skip is 4 for a full box (version and flags first).
bool ReadChildBoxes(std::string_view bytes, const TIsoBox& box, std::size_t skip,
                    std::vector<TIsoBox>& boxes);
const TIsoBox* FindBox(const std::vector<TIsoBox>& boxes, std::string_view type);

// The brands of a file's leading ftyp box: the major brand first, then the
// compatible ones. Empty when the file does not start with one.
std::vector<std::string_view> IsoBrands(std::string_view head);

// The file's top-level meta box and the boxes inside it.
struct TIsoMeta {
  bool TopWhole = true;     // every top-level box fitted
  bool Found = false;       // a meta box was found
  bool InsideWhole = true;  // every box inside meta fitted
  TIsoBox Box;
  std::vector<TIsoBox> Children;
  const TIsoBox* Child(std::string_view type) const { return FindBox(Children, type); }
};
TIsoMeta ReadIsoMeta(std::string_view file);

// An entry of the item information box (iinf).
struct TIsoItem {
  std::uint32_t Id = 0;
  std::string_view Type;         // "Exif", "mime", "hvc1", "av01", "grid", ...
  std::string_view ContentType;  // of "mime" items
  std::string_view Encoding;     // of "mime" items; empty when stored as it is
};
// False when an entry is cut short; the entries before it are kept.
bool ReadItemInfo(std::string_view file, const TIsoBox& iinf, std::vector<TIsoItem>& items);

// Where an item's data lies, from the item location box (iloc).
struct TIsoItemLocation {
  std::uint32_t Id = 0;
  unsigned Method = 0;              // 0: in the file, 1: in the meta box's idat
  std::vector<TByteRange> Extents;  // in the file's bytes, those that lie inside
  bool InBounds = false;            // false: an extent or the method leads outside
};
// idat is the meta box's idat, if any. False when the box is cut short or
// uses field sizes other than 0, 4 and 8; the items before are kept.
bool ReadItemLocations(std::string_view file, const TIsoBox& iloc, const TIsoBox* idat,
                       std::vector<TIsoItemLocation>& locations);
const TIsoItemLocation* LocationOf(const std::vector<TIsoItemLocation>& locations, std::uint32_t id);

// One reference of the item reference box (iref): From refers to To by Type.
struct TIsoReference {
  std::string_view Type;  // "dimg", "auxl", "thmb", "cdsc", ...
  std::uint32_t From = 0;
  std::vector<std::uint32_t> To;
};
bool ReadItemReferences(std::string_view file, const TIsoBox& iref, std::vector<TIsoReference>& references);
// The items that from refers to by type, in order.
std::vector<std::uint32_t> ReferencedItems(const std::vector<TIsoReference>& references,
                                           std::string_view type, std::uint32_t from);

// The properties of one item, as the association box (ipma) gives them:
// 1-based indexes into the property container (ipco), 0 for none.
struct TIsoItemProperties {
  std::uint32_t Item = 0;
  std::vector<std::uint32_t> Indexes;
};
bool ReadPropertyAssociations(std::string_view file, const TIsoBox& ipma,
                              std::vector<TIsoItemProperties>& associations);
const TIsoItemProperties* PropertiesOf(const std::vector<TIsoItemProperties>& associations,
                                       std::uint32_t item);

}  // namespace zelvora
