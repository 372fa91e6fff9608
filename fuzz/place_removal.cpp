// The in-place location editor over one kind of file (ZELVORA_PLACE_KIND
// names it): lengths, offsets and IFD chains that lie, items that overlap,
// XMP that is not well-formed, PNG text chunks whose profiles lie about
// their length or do not inflate. Whatever the input, the editor keeps the
// file's length (a PNG whose text chunks it wrote anew excepted), touches
// nothing when it refuses, and leaves no place it named.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "metadata/PlaceRemoval.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  const TPlaceTaken found = FindPlaceTaken(original);
  if (found.Container != TMetadataContainer::ZELVORA_PLACE_KIND) return -1;  // not this kind
  std::string edited = original;
  switch (RemovePlaceTaken(edited)) {
    case TPlaceRemoval::Removed:
      if ((found.Container != TMetadataContainer::Png && edited.size() != original.size()) ||
          FindPlaceTaken(edited).TellsPlace())
        std::abort();
      break;
    case TPlaceRemoval::Unchanged:
    case TPlaceRemoval::Refused:
      if (edited != original) std::abort();
      break;
  }
  return 0;
}
