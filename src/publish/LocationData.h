#pragma once
// Where a published picture was taken, for the run's count, the gallery
// check and the removal: all three go through metadata/PlaceTaken, so they
// name the same fields (GPS, XMP and IPTC places, maker-note places). The
// removal writes over the values in the file's own bytes; the picture data
// and every other tag stay byte for byte.

#include <string>
#include <string_view>

#include "metadata/PlaceTaken.h"

namespace zelvora {

// What the file tells of its place; a file that cannot be read tells
// nothing.
TPlaceTaken PlaceOfFile(const std::string& path);

// True when the picture names a place, or when its metadata is too damaged
// to be sure it does not.
bool MayTellPlace(const TPlaceTaken& place);
bool MayTellPlace(std::string_view bytes);
bool FileMayTellPlace(const std::string& path);

enum class TLocationRemoval {
  Unchanged,  // there was nothing to remove: the bytes are as they were
  Removed,    // bytes holds the file without its location
  Failed,     // damaged metadata, or a kind the editor does not know; bytes unchanged
};

// Blanks every place of a picture file's bytes, in memory. Files of the
// kinds that carry no metadata (GIF, BMP, ICO, PCX) and empty ones are
// Unchanged; other kinds the editor does not know are Failed.
TLocationRemoval RemoveLocation(std::string& bytes);

}  // namespace zelvora
