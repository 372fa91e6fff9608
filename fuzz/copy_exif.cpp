// The metadata a converted copy carries, taken from a hostile picture file:
// EXIF whose IFDs loop, point outside or hold huge values, maker notes that
// lie, XMP that is not well-formed. Without the place asked for, the copy's
// EXIF and XMP tell none, and its EXIF is one whole TIFF structure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/CopyExif.h"
#include "metadata/PlaceTaken.h"
#include "metadata/TiffIfd.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1024 * 1024) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string tiff = CopyExifBlock(file, false, 8, 8);
  const std::string packet = CopyXmpPacket(file, false);
  if (!tiff.empty()) {
    const TMetadataDamage damage =
        WalkTiffIfds(tiff, [](TIfdKind, const TIfdEntry& entry, const TIfdReader&) {
          if (!entry.ValueInBounds) __builtin_trap();
        });
    if (damage != TMetadataDamage::None) __builtin_trap();
  }
  const std::string jpeg("\xFF\xD8\xFF\xD9", 4);
  const std::string copy = WithXmpSegment(WithExifSegment(jpeg, tiff), packet);
  if (FindPlaceTaken(copy).TellsPlace()) __builtin_trap();
  return 0;
}
