#include "publish/LocationData.h"

#include <optional>

#include "metadata/PlaceRemoval.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

// Kinds the gallery publishes that have no EXIF, XMP or IPTC block.
bool IsKindWithoutMetadata(std::string_view bytes) {
  return bytes.starts_with("GIF8") || bytes.starts_with("BM") ||
         bytes.starts_with(std::string_view("\0\0\1\0", 4)) ||  // ICO
         (bytes.size() >= 2 && bytes[0] == 0x0A && static_cast<unsigned char>(bytes[1]) <= 5);  // PCX
}

}  // namespace

TPlaceTaken PlaceOfFile(const std::string& path) {
  try {
    const std::optional<std::string> bytes = ReadTextFile(path);
    return bytes ? FindPlaceTaken(*bytes) : TPlaceTaken{};
  } catch (...) {
    return {};  // no memory for the file: nothing can be told of it
  }
}

bool MayTellPlace(const TPlaceTaken& place) {
  return place.TellsPlace() || place.damage != TMetadataDamage::None;
}

bool MayTellPlace(std::string_view bytes) { return MayTellPlace(FindPlaceTaken(bytes)); }

bool FileMayTellPlace(const std::string& path) { return MayTellPlace(PlaceOfFile(path)); }

TLocationRemoval RemoveLocation(std::string& bytes) {
  if (bytes.empty()) return TLocationRemoval::Unchanged;
  if (FindMetadataBlocks(bytes).container == TMetadataContainer::Unknown)
    return IsKindWithoutMetadata(bytes) ? TLocationRemoval::Unchanged : TLocationRemoval::Failed;
  switch (RemovePlaceTaken(bytes)) {
    case TPlaceRemoval::Unchanged: return TLocationRemoval::Unchanged;
    case TPlaceRemoval::Removed: return TLocationRemoval::Removed;
    case TPlaceRemoval::Refused: break;
  }
  return TLocationRemoval::Failed;
}

}  // namespace zelvora
