// The box reader over any bytes: boxes nested in boxes, 64-bit and
// to-the-end sizes, item lists, locations, references and property
// associations that lie. Whatever it reads must lie inside the bytes and
// inside the box that holds it; then the HEIF layout and the metadata
// finder, which read through it, run on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "imaging/HeifLayout.h"
#include "metadata/MetadataBlocks.h"
#include "util/IsoBoxes.h"

using namespace zelvora;

namespace {

void Inside(std::size_t start, std::size_t end, const TIsoBox& box) {
  if (box.Start < start || box.Payload < box.Start || box.End < box.Payload || box.End > end)
    std::abort();
}

void Walk(std::string_view bytes, const TIsoBox& parent, int depth) {
  if (depth > 8) return;
  std::vector<TIsoBox> children;
  ReadChildBoxes(bytes, parent, 0, children);
  for (const TIsoBox& child : children) {
    Inside(parent.Payload, parent.End, child);
    Walk(bytes, child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TIsoBox> top;
  ReadBoxes(bytes, 0, bytes.size(), top);
  for (const TIsoBox& box : top) {
    Inside(0, bytes.size(), box);
    Walk(bytes, box, 0);
  }
  for (std::string_view brand : IsoBrands(bytes))
    if (brand.size() != 4) std::abort();

  const TIsoMeta meta = ReadIsoMeta(bytes);
  for (const TIsoBox& child : meta.Children) Inside(meta.Box.Payload, meta.Box.End, child);
  std::vector<TIsoItem> items;
  if (const TIsoBox* iinf = meta.Child("iinf")) ReadItemInfo(bytes, *iinf, items);
  std::vector<TIsoItemLocation> locations;
  if (const TIsoBox* iloc = meta.Child("iloc"))
    ReadItemLocations(bytes, *iloc, meta.Child("idat"), locations);
  for (const TIsoItemLocation& location : locations)
    for (const TByteRange& extent : location.Extents)
      if (!Fits(bytes.size(), extent.Offset, extent.Size)) std::abort();
  std::vector<TIsoReference> references;
  if (const TIsoBox* iref = meta.Child("iref")) ReadItemReferences(bytes, *iref, references);
  std::vector<TIsoBox> iprp;
  if (const TIsoBox* box = meta.Child("iprp")) ReadChildBoxes(bytes, *box, 0, iprp);
  std::vector<TIsoItemProperties> associations;
  if (const TIsoBox* ipma = FindBox(iprp, "ipma")) ReadPropertyAssociations(bytes, *ipma, associations);

  HeifLayoutOf(bytes);
  const TMetadataBlocks found = FindMetadataBlocks(bytes);
  for (const TMetadataBlock& block : found.Blocks)
    if (!Fits(bytes.size(), block.Range.Offset, block.Range.Size)) std::abort();
  return 0;
}
