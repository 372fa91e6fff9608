#include "imaging/HeifLayout.h"

#include <dav1d/dav1d.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "util/IsoBoxes.h"

namespace zelvora {
namespace {

// What HeifLayoutOf reads of a file: the boxes inside its meta box and
// what they say about its items.
struct TItems {
  std::string_view File;
  TIsoMeta Meta;
  std::vector<TIsoBox> Properties;  // the boxes of ipco
  std::vector<TIsoItemProperties> Associations;
  std::vector<TIsoReference> References;
  std::vector<TIsoItem> Info;
  std::vector<TIsoItemLocation> Locations;
};

struct TProperty {
  std::string_view Type;
  std::string_view Body;
};

std::optional<TProperty> PropertyOf(const TItems& items, const TIsoItemProperties* item,
                                    std::string_view type) {
  if (item == nullptr) return std::nullopt;
  for (std::uint32_t index : item->Indexes)
    if (index != 0 && index <= items.Properties.size() && items.Properties[index - 1].Type == type)
      return TProperty{type, items.Properties[index - 1].Body(items.File)};
  return std::nullopt;
}

// The first extent of an item's data, stored in the file or in the meta
// box's idat; nullopt when it lies outside either.
std::optional<std::string_view> ItemData(const TItems& items, std::uint32_t id) {
  const TIsoItemLocation* location = LocationOf(items.Locations, id);
  if (location == nullptr || !location->InBounds || location->Extents.empty()) return std::nullopt;
  const TByteRange& extent = location->Extents.front();
  return items.File.substr(extent.Offset, extent.Size);
}

bool IsAlphaAuxiliary(const std::optional<TProperty>& auxC) {
  if (!auxC || auxC->Body.size() < 4) return false;
  const std::string_view urn = auxC->Body.substr(4);
  const std::string_view name = urn.substr(0, urn.find('\0'));
  return name == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha" || name == "urn:mpeg:hevc:2015:auxid:1";
}

// True when the AV1 alpha picture of the primary item says its values use
// the limited range. Its sequence header is in the av1C box or, as most
// encoders write it, at the start of the item's data; a grid's is in its
// first tile's.
bool AlphaInLimitedRange(const TItems& items, std::uint32_t primary) {
  for (const TIsoItemProperties& item : items.Associations) {
    if (item.Item == primary || !IsAlphaAuxiliary(PropertyOf(items, &item, "auxC"))) continue;
    const std::vector<std::uint32_t> of = ReferencedItems(items.References, "auxl", item.Item);
    if (std::find(of.begin(), of.end(), primary) == of.end()) continue;
    std::uint32_t coded = item.Item;
    if (!PropertyOf(items, &item, "av1C")) {
      const std::vector<std::uint32_t> tiles = ReferencedItems(items.References, "dimg", item.Item);
      if (tiles.empty()) return false;
      coded = tiles.front();
    }
    const std::optional<TProperty> av1C =
        PropertyOf(items, PropertiesOf(items.Associations, coded), "av1C");
    if (!av1C) return false;
    std::string_view obus = av1C->Body.size() > 4 ? av1C->Body.substr(4) : std::string_view{};
    if (obus.empty()) obus = ItemData(items, coded).value_or(std::string_view{});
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
std::string_view ItemType(const TItems& items, std::uint32_t wanted) {
  for (const TIsoItem& item : items.Info)
    if (item.Id == wanted) return item.Type;
  return {};
}

// Whether the primary item is a grid whose canvas (the size its own data
// gives) is larger than its rows and columns of tiles, each of the size
// its first tile's image spatial extent gives, can cover.
bool GridOutOfBounds(const TItems& items, std::uint32_t primary) {
  if (ItemType(items, primary) != "grid") return false;
  const TByteReader grid(ItemData(items, primary).value_or(std::string_view{}), true);
  const bool wide = (grid.U8(1) & 1) != 0;
  if (!grid.Has(0, wide ? 12u : 8u)) return true;
  const std::int64_t rows = grid.U8(2) + 1;
  const std::int64_t columns = grid.U8(3) + 1;
  const std::int64_t width = wide ? grid.U32(4) : grid.U16(4);
  const std::int64_t height = wide ? grid.U32(8) : grid.U16(6);
  const std::vector<std::uint32_t> tiles = ReferencedItems(items.References, "dimg", primary);
  if (tiles.empty()) return true;
  const std::optional<TProperty> ispe =
      PropertyOf(items, PropertiesOf(items.Associations, tiles.front()), "ispe");
  if (!ispe || ispe->Body.size() < 12) return true;
  const TByteReader extent(ispe->Body, true);
  const std::int64_t tileWidth = extent.U32(4), tileHeight = extent.U32(8);
  return width > columns * tileWidth || height > rows * tileHeight;
}

// The coding layout from one item's properties; Found when it has a coding
// configuration (av1C or hvcC) and is no auxiliary picture (alpha, depth).
THeifLayout LayoutOfItem(const TItems& items, const TIsoItemProperties& item) {
  THeifLayout layout;
  for (std::uint32_t index : item.Indexes) {
    if (index == 0 || index > items.Properties.size()) continue;
    const TIsoBox& property = items.Properties[index - 1];
    const std::string_view body = property.Body(items.File);
    if (property.Type == "auxC") return {};
    if (property.Type == "clap") layout.Cropped = true;
    if (property.Type == "av1C" && body.size() >= 3) {
      const unsigned flags = static_cast<unsigned char>(body[2]);
      layout.Found = true;
      layout.Monochrome = (flags & 0x10) != 0;
      layout.Chroma422 = !layout.Monochrome && (flags & 0x08) != 0 && (flags & 0x04) == 0;
    }
    if (property.Type == "hvcC" && body.size() >= 17) {
      const unsigned chroma = static_cast<unsigned char>(body[16]) & 3;
      layout.Found = true;
      layout.Monochrome = chroma == 0;
      layout.Chroma422 = chroma == 2;
    }
  }
  return layout;
}

}  // namespace

THeifLayout HeifLayoutOf(std::string_view bytes) {
  TItems items;
  items.File = bytes;
  items.Meta = ReadIsoMeta(bytes);
  const TIsoBox* pitm = items.Meta.Child("pitm");
  const TIsoBox* iprp = items.Meta.Child("iprp");
  if (!pitm || !iprp || pitm->End - pitm->Payload < 6) return {};
  const TByteReader pitmBody(pitm->Body(bytes), true);
  const std::uint32_t primary = pitmBody.U8(0) == 0 ? pitmBody.U16(4) : pitmBody.U32(4);
  std::vector<TIsoBox> iprpChildren;
  ReadChildBoxes(bytes, *iprp, 0, iprpChildren);
  const TIsoBox* ipco = FindBox(iprpChildren, "ipco");
  const TIsoBox* ipma = FindBox(iprpChildren, "ipma");
  if (!ipco || !ipma) return {};
  // What is read before a box or entry that does not fit is used: a file
  // cut short is judged by what it still holds.
  ReadChildBoxes(bytes, *ipco, 0, items.Properties);
  ReadPropertyAssociations(bytes, *ipma, items.Associations);
  if (const TIsoBox* iref = items.Meta.Child("iref")) ReadItemReferences(bytes, *iref, items.References);
  if (const TIsoBox* iinf = items.Meta.Child("iinf")) ReadItemInfo(bytes, *iinf, items.Info);
  if (const TIsoBox* iloc = items.Meta.Child("iloc"))
    ReadItemLocations(bytes, *iloc, items.Meta.Child("idat"), items.Locations);
  const bool limitedAlpha = AlphaInLimitedRange(items, primary);
  const bool gridOutOfBounds = GridOutOfBounds(items, primary);
  bool primaryCropped = false;
  for (const TIsoItemProperties& item : items.Associations) {
    if (item.Item != primary) continue;
    THeifLayout layout = LayoutOfItem(items, item);
    layout.LimitedRangeAlpha = limitedAlpha;
    layout.GridOutOfBounds = gridOutOfBounds;
    if (layout.Found) return layout;
    primaryCropped = layout.Cropped;
  }
  // A grid: its tiles carry the coding.
  for (const TIsoItemProperties& item : items.Associations) {
    if (item.Item == primary) continue;
    THeifLayout layout = LayoutOfItem(items, item);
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
