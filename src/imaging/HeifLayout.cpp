#include "imaging/HeifLayout.h"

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
  bool primaryCropped = false;
  for (const TItemProperties& item : items) {
    if (item.item != primary) continue;
    THeifLayout layout = LayoutOfItem(properties, item);
    if (layout.Found) return layout;
    primaryCropped = layout.Cropped;
  }
  // A grid: its tiles carry the coding.
  for (const TItemProperties& item : items) {
    if (item.item == primary) continue;
    THeifLayout layout = LayoutOfItem(properties, item);
    if (!layout.Found) continue;
    layout.Cropped = layout.Cropped || primaryCropped;
    return layout;
  }
  return {};
}

bool IsWebCompatibleAvif(std::string_view bytes) {
  const THeifLayout layout = HeifLayoutOf(bytes);
  return !layout.Chroma422 && !layout.Cropped;
}

}  // namespace zelvora
