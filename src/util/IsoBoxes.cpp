/*
 * Parses the box structure of ISO base media files and the item boxes inside a meta box, working
 * on views into the file's bytes. IsoBoxHeader decodes one box's size and type against the space
 * left. ReadBoxes chains headers into a flat list of start, payload and end offsets, and
 * ReadChildBoxes does the same inside one box after skipping its leading fields. The item readers
 * decode item info, locations, references and property associations from those boxes, returning
 * false on a truncated or inconsistent box.
 */
#include "util/IsoBoxes.h"

#include <algorithm>

namespace zelvora {

std::optional<TIsoBoxHeader> IsoBoxHeader(std::string_view head, std::uint64_t space) {
  const TByteReader in(head, true);
  // space is the byte count from the box's start to the end of its parent. A size of 0 makes the
  // box run to that end, and a size of 1 means a 64-bit size follows the type, giving a 16-byte
  // header.
  if (space < 8 || !in.Has(0, 8)) return std::nullopt;
  TIsoBoxHeader header;
  header.Type = head.substr(4, 4);
  header.Size = in.U32(0);
  if (header.Size == 1) {
    if (space < 16 || !in.Has(8, 8)) return std::nullopt;
    header.Size = in.U64(8);
    header.HeaderSize = 16;
  } else if (header.Size == 0) {
    header.Size = space;
    header.ToEnd = true;
  }
  // Example: with space 100, a size of 120 is rejected and a size of 0 becomes 100.
  if (header.Size < header.HeaderSize || header.Size > space) return std::nullopt;
  return header;
}

bool ReadBoxes(std::string_view bytes, std::size_t at, std::size_t end, std::vector<TIsoBox>& boxes) {
  // Each box starts where the previous one ended. A header that does not fit stops the list with
  // false, and the boxes read before it stay in boxes.
  if (end > bytes.size()) end = bytes.size();
  while (at < end) {
    const auto header = IsoBoxHeader(bytes.substr(at, 16), end - at);
    if (!header) return false;
    const std::size_t size = static_cast<std::size_t>(header->Size);
    boxes.push_back({header->Type, at, at + header->HeaderSize, at + size});
    at += size;
  }
  return true;
}

bool ReadChildBoxes(std::string_view bytes, const TIsoBox& box, std::size_t skip,
                    std::vector<TIsoBox>& boxes) {
  if (!Fits(box.End, box.Payload, skip)) return false;
  return ReadBoxes(bytes, box.Payload + skip, box.End, boxes);
}

const TIsoBox* FindBox(const std::vector<TIsoBox>& boxes, std::string_view type) {
  for (const TIsoBox& box : boxes)
    if (box.Type == type) return &box;
  return nullptr;
}

std::vector<std::string_view> IsoBrands(std::string_view head) {
  std::vector<std::string_view> brands;
  // ftyp holds the major brand at offset 8, a minor version at 12 and compatible brands from 16 up
  // to the box's end. A 24-byte box yields the major brand plus two compatible ones.
  if (head.size() < 16 || head.substr(4, 4) != "ftyp") return brands;
  const std::size_t end = std::min<std::size_t>(head.size(), Be32(head, 0));
  brands.push_back(head.substr(8, 4));
  for (std::size_t at = 16; at + 4 <= end; at += 4) brands.push_back(head.substr(at, 4));
  return brands;
}

TIsoMeta ReadIsoMeta(std::string_view file) {
  TIsoMeta meta;
  std::vector<TIsoBox> top;
  meta.TopWhole = ReadBoxes(file, 0, file.size(), top);
  const TIsoBox* box = FindBox(top, "meta");
  if (!box) return meta;
  meta.Found = true;
  meta.Box = *box;
  // meta is a full box, so its four bytes of version and flags are skipped before its children.
  meta.InsideWhole = ReadChildBoxes(file, *box, 4, meta.Children);
  return meta;
}

bool ReadItemInfo(std::string_view file, const TIsoBox& iinf, std::vector<TIsoItem>& items) {
  const std::string_view body = iinf.Body(file);
  TByteCursor head(body);
  const unsigned version = head.U8();
  head.Skip(3);
  head.Read(version == 0 ? 2 : 4);  // the entry count: the boxes tell
  std::vector<TIsoBox> entries;
  // The entries start at iinf's payload plus the bytes consumed, so their offsets stay relative to
  // the whole file.
  if (!head.Ok() || !ReadBoxes(file, iinf.Payload + head.At(), iinf.End, entries)) return false;
  for (const TIsoBox& infe : entries) {
    if (infe.Type != "infe") continue;
    TByteCursor in(infe.Body(file));
    const unsigned infeVersion = in.U8();
    in.Skip(3);
    TIsoItem item;
    // Versions 2 and up carry an id (16-bit in version 2, 32-bit after) and a four-character type;
    // only mime items read a content type. Earlier versions have no type field and are all taken
    // as mime.
    if (infeVersion >= 2) {
      item.Id = static_cast<std::uint32_t>(in.Read(infeVersion == 2 ? 2 : 4));
      in.Skip(2);  // protection index
      const std::size_t typeAt = in.At();
      in.Skip(4);
      if (in.Ok()) item.Type = infe.Body(file).substr(typeAt, 4);
      in.CString();  // the item's name
      if (item.Type == "mime") {
        item.ContentType = in.CString();
        if (in.Left() > 0) item.Encoding = in.CString();
      }
    } else {
      item.Id = in.U16();
      in.Skip(2);  // protection index
      in.CString();  // the item's name
      item.ContentType = in.CString();
      if (in.Left() > 0) item.Encoding = in.CString();
      item.Type = "mime";
    }
    if (!in.Ok()) return false;
    items.push_back(item);
  }
  return true;
}

namespace {

bool IsFieldSize(unsigned size) { return size == 0 || size == 4 || size == 8; }

}  // namespace

bool ReadItemLocations(std::string_view file, const TIsoBox& iloc, const TIsoBox* idat,
                       std::vector<TIsoItemLocation>& locations) {
  TByteCursor in(iloc.Body(file));
  const unsigned version = in.U8();
  in.Skip(3);
  const unsigned sizes = in.U16();
  if (!in.Ok() || version > 2) return false;
  // Each field width is a four-bit count of bytes: 0x4400 gives 4-byte offsets and lengths, with
  // no base offset and no index. Only the widths 0, 4 and 8 are accepted.
  const unsigned offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15;
  const unsigned baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
  if (!IsFieldSize(offsetSize) || !IsFieldSize(lengthSize) || !IsFieldSize(baseSize) ||
      !IsFieldSize(indexSize))
    return false;
  const std::uint64_t count = in.Read(version < 2 ? 2 : 4);
  for (std::uint64_t i = 0; i < count && in.Ok(); ++i) {
    TIsoItemLocation location;
    location.Id = static_cast<std::uint32_t>(in.Read(version < 2 ? 2 : 4));
    location.Method = version >= 1 ? static_cast<unsigned>(in.U16() & 15) : 0;
    in.Skip(2);  // data reference index: 0, this file
    const std::uint64_t base = in.Read(baseSize);
    const std::uint64_t extents = in.U16();
    // Method 1 with an idat counts offsets from idat's payload and bounds them by its size;
    // otherwise they are counted from the start of the file. Only method 0, or method 1 with an
    // idat, starts out in bounds.
    const bool inIdat = location.Method == 1 && idat != nullptr;
    const std::size_t space = inIdat ? idat->End - idat->Payload : file.size();
    const std::size_t origin = inIdat ? idat->Payload : 0;
    location.InBounds = location.Method == 0 || inIdat;
    for (std::uint64_t e = 0; e < extents && in.Ok(); ++e) {
      in.Read(indexSize);
      const std::uint64_t offset = in.Read(offsetSize);
      std::uint64_t length = in.Read(lengthSize);
      const std::uint64_t start = base + offset;
      // start < base catches a sum that wrapped. Example: space 1000, base 900 and offset 50 give
      // start 950, and a length of 0 becomes 50.
      if (start < base || start > space) {
        location.InBounds = false;
        continue;
      }
      if (length == 0) length = space - start;  // to the end
      // An overrunning extent marks the item out of bounds and is dropped. The later extents are
      // still read, so the cursor stays at the next item.
      if (length > space - start) location.InBounds = false;
      else location.Extents.push_back({origin + static_cast<std::size_t>(start),
                                       static_cast<std::size_t>(length)});
    }
    if (!in.Ok()) return false;
    locations.push_back(std::move(location));
  }
  return in.Ok();
}

const TIsoItemLocation* LocationOf(const std::vector<TIsoItemLocation>& locations, std::uint32_t id) {
  const TIsoItemLocation* found = nullptr;
  for (const TIsoItemLocation& location : locations)
    if (location.Id == id) found = &location;  // the last one counts, as with every reader
  return found;
}

bool ReadItemReferences(std::string_view file, const TIsoBox& iref,
                        std::vector<TIsoReference>& references) {
  if (!Fits(iref.End, iref.Payload, 4)) return false;
  // The first payload byte is iref's version: 0 gives 16-bit item ids, any other value 32-bit ids.
  const unsigned idSize = file[iref.Payload] == 0 ? 2 : 4;
  std::vector<TIsoBox> boxes;
  const bool whole = ReadChildBoxes(file, iref, 4, boxes);
  for (const TIsoBox& box : boxes) {
    TByteCursor in(box.Body(file));
    TIsoReference reference;
    reference.Type = box.Type;
    reference.From = static_cast<std::uint32_t>(in.Read(idSize));
    const std::uint64_t count = in.U16();
    for (std::uint64_t i = 0; i < count && in.Ok(); ++i) {
      const std::uint64_t to = in.Read(idSize);
      if (in.Ok()) reference.To.push_back(static_cast<std::uint32_t>(to));
    }
    references.push_back(std::move(reference));
    // A reference box cut short is still appended, with the ids read so far, before false is
    // returned.
    if (!in.Ok()) return false;
  }
  return whole;
}

std::vector<std::uint32_t> ReferencedItems(const std::vector<TIsoReference>& references,
                                           std::string_view type, std::uint32_t from) {
  std::vector<std::uint32_t> items;
  for (const TIsoReference& reference : references)
    if (reference.Type == type && reference.From == from)
      items.insert(items.end(), reference.To.begin(), reference.To.end());
  return items;
}

bool ReadPropertyAssociations(std::string_view file, const TIsoBox& ipma,
                              std::vector<TIsoItemProperties>& associations) {
  TByteCursor in(ipma.Body(file));
  const unsigned version = in.U8();
  in.Skip(2);
  // Only the lowest flag bit counts. When it is set, each index takes 2 bytes and keeps 15 bits;
  // when clear, 1 byte and 7 bits. The top bit is masked off.
  const bool wide = (in.U8() & 1) != 0;
  const std::uint32_t count = in.U32();
  for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
    TIsoItemProperties entry;
    entry.Item = static_cast<std::uint32_t>(in.Read(version < 1 ? 2 : 4));
    const unsigned n = in.U8();
    for (unsigned k = 0; k < n && in.Ok(); ++k) {
      const std::uint64_t index = in.Read(wide ? 2 : 1);
      if (in.Ok()) entry.Indexes.push_back(static_cast<std::uint32_t>(index & (wide ? 0x7FFF : 0x7F)));
    }
    if (!in.Ok()) return false;
    associations.push_back(std::move(entry));
  }
  return in.Ok();
}

const TIsoItemProperties* PropertiesOf(const std::vector<TIsoItemProperties>& associations,
                                       std::uint32_t item) {
  // Returns the first entry for the item, whereas LocationOf keeps the last.
  for (const TIsoItemProperties& entry : associations)
    if (entry.Item == item) return &entry;
  return nullptr;
}

}  // namespace zelvora
