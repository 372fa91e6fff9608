#include "imaging/HeifLayout.h"

#include <dav1d/dav1d.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelvora {
namespace {

std::uint32_t U32(std::string_view b, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(b[at])} << 24 |
         std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8 |
         std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}
std::uint32_t U16(std::string_view b, std::size_t at) {
  return std::uint32_t{static_cast<unsigned char>(b[at])} << 8 | static_cast<unsigned char>(b[at + 1]);
}

struct TBox {
  std::string_view type;
  std::string_view body;
};

// The boxes laid one after another in bytes; stops at the first that does
// not fit.
std::vector<TBox> Boxes(std::string_view bytes) {
  std::vector<TBox> boxes;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    std::uint64_t size = U32(bytes, at);
    std::size_t header = 8;
    if (size == 1) {
      if (bytes.size() - at < 16) break;
      size = std::uint64_t{U32(bytes, at + 8)} << 32 | U32(bytes, at + 12);
      header = 16;
    } else if (size == 0) {
      size = bytes.size() - at;
    }
    if (size < header || size > bytes.size() - at) break;
    boxes.push_back({bytes.substr(at + 4, 4), bytes.substr(at + header, size - header)});
    at += size;
  }
  return boxes;
}

std::optional<std::string_view> Child(std::string_view bytes, std::string_view type) {
  for (const TBox& box : Boxes(bytes))
    if (box.type == type) return box.body;
  return std::nullopt;
}

struct TItemProperties {
  std::uint32_t item = 0;
  std::vector<std::uint32_t> indexes;  // 1-based, into ipco
};

std::vector<TItemProperties> Associations(std::string_view ipma) {
  std::vector<TItemProperties> items;
  if (ipma.size() < 8) return items;
  const int version = static_cast<unsigned char>(ipma[0]);
  const bool wide = (static_cast<unsigned char>(ipma[3]) & 1) != 0;
  const std::uint32_t count = U32(ipma, 4);
  std::size_t at = 8;
  for (std::uint32_t i = 0; i < count; ++i) {
    TItemProperties entry;
    const std::size_t idBytes = version < 1 ? 2 : 4;
    if (ipma.size() - at < idBytes + 1) break;
    entry.item = idBytes == 2 ? U16(ipma, at) : U32(ipma, at);
    at += idBytes;
    const unsigned n = static_cast<unsigned char>(ipma[at++]);
    for (unsigned k = 0; k < n; ++k) {
      if (ipma.size() - at < (wide ? 2u : 1u)) return items;
      entry.indexes.push_back(wide ? (U16(ipma, at) & 0x7FFF)
                                   : (static_cast<unsigned char>(ipma[at]) & 0x7F));
      at += wide ? 2 : 1;
    }
    items.push_back(std::move(entry));
  }
  return items;
}

// Reads big-endian fields of 0 to 8 bytes; once a field runs past the end,
// every later read gives 0 and Ok() is false.
class TFieldReader {
 public:
  explicit TFieldReader(std::string_view bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}
  std::uint64_t Read(unsigned size) {
    if (size > 8 || bytes_.size() < at_ || bytes_.size() - at_ < size) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += size;
    return value;
  }
  bool Ok() const { return ok_; }

 private:
  std::string_view bytes_;
  std::size_t at_;
  bool ok_ = true;
};

// The first extent of an item's data, from the item location box; stored in
// the file (construction method 0) or in the meta box's idat (method 1).
std::optional<std::string_view> ItemData(std::string_view file, std::string_view metaChildren,
                                         std::uint32_t wanted) {
  const std::optional<std::string_view> iloc = Child(metaChildren, "iloc");
  if (!iloc || iloc->size() < 8) return std::nullopt;
  const unsigned version = static_cast<unsigned char>(iloc->front());
  if (version > 2) return std::nullopt;
  TFieldReader in(*iloc, 4);
  const unsigned sizes = static_cast<unsigned>(in.Read(2));
  const unsigned offsetSize = sizes >> 12, lengthSize = (sizes >> 8) & 15;
  const unsigned baseSize = (sizes >> 4) & 15, indexSize = version >= 1 ? sizes & 15 : 0;
  const std::uint64_t count = in.Read(version < 2 ? 2 : 4);
  for (std::uint64_t i = 0; i < count && in.Ok(); ++i) {
    const std::uint64_t id = in.Read(version < 2 ? 2 : 4);
    const unsigned method = version >= 1 ? static_cast<unsigned>(in.Read(2) & 15) : 0;
    in.Read(2);  // data reference index
    const std::uint64_t base = in.Read(baseSize);
    const std::uint64_t extents = in.Read(2);
    std::uint64_t offset = 0, length = 0;
    for (std::uint64_t e = 0; e < extents && in.Ok(); ++e) {
      in.Read(indexSize);
      const std::uint64_t extentOffset = in.Read(offsetSize);
      const std::uint64_t extentLength = in.Read(lengthSize);
      if (e == 0) offset = extentOffset, length = extentLength;
    }
    if (!in.Ok() || id != wanted || extents == 0) continue;
    std::string_view source = file;
    if (method == 1) source = Child(metaChildren, "idat").value_or(std::string_view{});
    else if (method != 0) return std::nullopt;
    const std::uint64_t start = base + offset;
    if (start < base || start > source.size()) return std::nullopt;
    const std::uint64_t available = source.size() - start;
    return source.substr(start, length == 0 || length > available ? available : length);
  }
  return std::nullopt;
}

// The items an item refers to by one kind of reference (iref).
std::vector<std::uint32_t> References(std::string_view metaChildren, std::string_view kind,
                                      std::uint32_t from) {
  std::vector<std::uint32_t> targets;
  const std::optional<std::string_view> iref = Child(metaChildren, "iref");
  if (!iref || iref->size() < 4) return targets;
  const unsigned idSize = iref->front() == 0 ? 2 : 4;
  for (const TBox& reference : Boxes(iref->substr(4))) {
    if (reference.type != kind) continue;
    TFieldReader in(reference.body);
    const std::uint64_t source = in.Read(idSize);
    const std::uint64_t count = in.Read(2);
    for (std::uint64_t i = 0; i < count && in.Ok(); ++i) {
      const std::uint64_t target = in.Read(idSize);
      if (in.Ok() && source == from) targets.push_back(static_cast<std::uint32_t>(target));
    }
  }
  return targets;
}

const TItemProperties* PropertiesOf(const std::vector<TItemProperties>& items, std::uint32_t id) {
  for (const TItemProperties& item : items)
    if (item.item == id) return &item;
  return nullptr;
}

std::optional<TBox> PropertyOf(const std::vector<TBox>& properties, const TItemProperties* item,
                               std::string_view type) {
  if (item == nullptr) return std::nullopt;
  for (std::uint32_t index : item->indexes)
    if (index != 0 && index <= properties.size() && properties[index - 1].type == type)
      return properties[index - 1];
  return std::nullopt;
}

bool IsAlphaAuxiliary(const std::optional<TBox>& auxC) {
  if (!auxC || auxC->body.size() < 4) return false;
  const std::string_view urn = auxC->body.substr(4);
  const std::string_view name = urn.substr(0, urn.find('\0'));
  return name == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" || name == "urn:mpeg:hevc:2015:auxid:1";
}

// True when the AV1 alpha picture of the primary item says its values use
// the limited range. Its sequence header is in the av1C box or, as most
// encoders write it, at the start of the item's data; a grid's is in its
// first tile's.
bool AlphaInLimitedRange(std::string_view file, std::string_view metaChildren,
                         const std::vector<TBox>& properties,
                         const std::vector<TItemProperties>& items, std::uint32_t primary) {
  for (const TItemProperties& item : items) {
    if (item.item == primary || !IsAlphaAuxiliary(PropertyOf(properties, &item, "auxC"))) continue;
    const std::vector<std::uint32_t> of = References(metaChildren, "auxl", item.item);
    if (std::find(of.begin(), of.end(), primary) == of.end()) continue;
    std::uint32_t coded = item.item;
    if (!PropertyOf(properties, &item, "av1C")) {
      const std::vector<std::uint32_t> tiles = References(metaChildren, "dimg", item.item);
      if (tiles.empty()) return false;
      coded = tiles.front();
    }
    const std::optional<TBox> av1C = PropertyOf(properties, PropertiesOf(items, coded), "av1C");
    if (!av1C) return false;
    std::string_view obus = av1C->body.size() > 4 ? av1C->body.substr(4) : std::string_view{};
    if (obus.empty()) obus = ItemData(file, metaChildren, coded).value_or(std::string_view{});
    Dav1dSequenceHeader header{};
    return !obus.empty() &&
           dav1d_parse_sequence_header(&header, reinterpret_cast<const std::uint8_t*>(obus.data()),
                                       obus.size()) == 0 &&
           header.color_range == 0;
  }
  return false;
}

// The type of an item, as its entry in the item information box says;
// empty when it has none.
std::string_view ItemType(std::string_view metaChildren, std::uint32_t wanted) {
  const std::optional<std::string_view> iinf = Child(metaChildren, "iinf");
  const std::size_t header = iinf && !iinf->empty() && iinf->front() == 0 ? 6 : 8;
  if (!iinf || iinf->size() < header) return {};
  for (const TBox& infe : Boxes(iinf->substr(header))) {
    const std::string_view body = infe.body;
    if (infe.type != "infe" || body.empty() || static_cast<unsigned char>(body[0]) < 2) continue;
    const std::size_t idBytes = static_cast<unsigned char>(body[0]) == 2 ? 2 : 4;
    if (body.size() < 4 + idBytes + 2 + 4) continue;
    const std::uint32_t id = idBytes == 2 ? U16(body, 4) : U32(body, 4);
    if (id == wanted) return body.substr(4 + idBytes + 2, 4);
  }
  return {};
}

// Whether the primary item is a grid whose canvas (the size its own data
// gives) is larger than its rows and columns of tiles, each of the size
// its first tile's image spatial extent gives, can cover.
bool GridOutOfBounds(std::string_view file, std::string_view metaChildren,
                     const std::vector<TBox>& properties,
                     const std::vector<TItemProperties>& items, std::uint32_t primary) {
  if (ItemType(metaChildren, primary) != "grid") return false;
  const std::string_view grid = ItemData(file, metaChildren, primary).value_or(std::string_view{});
  const bool wide = grid.size() >= 2 && (static_cast<unsigned char>(grid[1]) & 1) != 0;
  if (grid.size() < (wide ? 12u : 8u)) return true;
  const std::int64_t rows = static_cast<unsigned char>(grid[2]) + 1;
  const std::int64_t columns = static_cast<unsigned char>(grid[3]) + 1;
  const std::int64_t width = wide ? U32(grid, 4) : U16(grid, 4);
  const std::int64_t height = wide ? U32(grid, 8) : U16(grid, 6);
  const std::vector<std::uint32_t> tiles = References(metaChildren, "dimg", primary);
  if (tiles.empty()) return true;
  const std::optional<TBox> ispe =
      PropertyOf(properties, PropertiesOf(items, tiles.front()), "ispe");
  if (!ispe || ispe->body.size() < 12) return true;
  const std::int64_t tileWidth = U32(ispe->body, 4), tileHeight = U32(ispe->body, 8);
  return width > columns * tileWidth || height > rows * tileHeight;
}

// The coding layout from one item's properties; Found when it has a coding
// configuration (av1C or hvcC) and is no auxiliary picture (alpha, depth).
THeifLayout LayoutOfItem(const std::vector<TBox>& properties, const TItemProperties& item) {
  THeifLayout layout;
  for (std::uint32_t index : item.indexes) {
    if (index == 0 || index > properties.size()) continue;
    const TBox& property = properties[index - 1];
    if (property.type == "auxC") return {};
    if (property.type == "clap") layout.Cropped = true;
    if (property.type == "av1C" && property.body.size() >= 3) {
      const unsigned flags = static_cast<unsigned char>(property.body[2]);
      layout.Found = true;
      layout.Monochrome = (flags & 0x10) != 0;
      layout.Chroma422 = !layout.Monochrome && (flags & 0x08) != 0 && (flags & 0x04) == 0;
    }
    if (property.type == "hvcC" && property.body.size() >= 17) {
      const unsigned chroma = static_cast<unsigned char>(property.body[16]) & 3;
      layout.Found = true;
      layout.Monochrome = chroma == 0;
      layout.Chroma422 = chroma == 2;
    }
  }
  return layout;
}

}  // namespace

THeifLayout HeifLayoutOf(std::string_view bytes) {
  const std::optional<std::string_view> meta = Child(bytes, "meta");
  if (!meta || meta->size() < 4) return {};
  const std::string_view children = meta->substr(4);  // after version and flags
  const std::optional<std::string_view> pitm = Child(children, "pitm");
  const std::optional<std::string_view> iprp = Child(children, "iprp");
  if (!pitm || pitm->size() < 6 || !iprp) return {};
  const std::uint32_t primary = pitm->front() == 0 ? U16(*pitm, 4)
                                                   : (pitm->size() >= 8 ? U32(*pitm, 4) : 0);
  const std::optional<std::string_view> ipco = Child(*iprp, "ipco");
  const std::optional<std::string_view> ipma = Child(*iprp, "ipma");
  if (!ipco || !ipma) return {};
  const std::vector<TBox> properties = Boxes(*ipco);
  const std::vector<TItemProperties> items = Associations(*ipma);
  const bool limitedAlpha = AlphaInLimitedRange(bytes, children, properties, items, primary);
  const bool gridOutOfBounds = GridOutOfBounds(bytes, children, properties, items, primary);
  bool primaryCropped = false;
  for (const TItemProperties& item : items) {
    if (item.item != primary) continue;
    THeifLayout layout = LayoutOfItem(properties, item);
    layout.LimitedRangeAlpha = limitedAlpha;
    layout.GridOutOfBounds = gridOutOfBounds;
    if (layout.Found) return layout;
    primaryCropped = layout.Cropped;
  }
  // A grid: its tiles carry the coding.
  for (const TItemProperties& item : items) {
    if (item.item == primary) continue;
    THeifLayout layout = LayoutOfItem(properties, item);
    if (!layout.Found) continue;
    layout.Cropped = layout.Cropped || primaryCropped;
    layout.LimitedRangeAlpha = limitedAlpha;
    layout.GridOutOfBounds = gridOutOfBounds;
    return layout;
  }
  THeifLayout none;
  none.GridOutOfBounds = gridOutOfBounds;
  return none;
}

bool IsWebCompatibleAvif(std::string_view bytes) {
  const THeifLayout layout = HeifLayoutOf(bytes);
  return !layout.Chroma422 && !layout.Cropped;
}

}  // namespace zelvora
