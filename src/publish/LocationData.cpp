#include "publish/LocationData.h"

#include <optional>

#include "imaging/ImageLoader.h"
#include "metadata/PlaceRemoval.h"
#include "util/FileUtils.h"

namespace zelvora {

TPlaceTaken PlaceOfFile(const std::string& path) {
  try {
    // Through the loader's cap: a file too large to be a picture is not one.
    const std::optional<std::string> bytes = ReadFileBytes(path, kMaxPictureFileBytes);
    return bytes ? FindPlaceTaken(*bytes) : TPlaceTaken{};
  } catch (...) {
    return {};  // no memory for the file: nothing can be told of it
  }
}

bool MayTellPlace(const TPlaceTaken& place) {
  return place.TellsPlace() || place.Damage != TMetadataDamage::None;
}

bool MayTellPlace(std::string_view bytes) { return MayTellPlace(FindPlaceTaken(bytes)); }

bool FileMayTellPlace(const std::string& path) { return MayTellPlace(PlaceOfFile(path)); }

TLocationRemoval RemoveLocation(std::string& bytes) {
  switch (RemovePlaceTaken(bytes)) {
    case TPlaceRemoval::Unchanged: return TLocationRemoval::Unchanged;
    case TPlaceRemoval::Removed: return TLocationRemoval::Removed;
    case TPlaceRemoval::Refused: break;
  }
  return TLocationRemoval::Failed;
}

}  // namespace zelvora
