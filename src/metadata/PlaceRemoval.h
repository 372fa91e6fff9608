#pragma once
// Removes where a picture was taken by writing over the values in the
// file's own bytes: zeros over EXIF GPS and maker-note values, spaces over
// whole XMP properties and IPTC place values; the GPS directory leaves IFD0
// (the entries after its pointer move up inside IFD0). Nothing is
// re-serialised, so every other byte of the file stays as it was (a PNG
// chunk that held a place gets its checksum anew). Only a PNG's text
// chunks are written anew: one whose keyword names a place is dropped, a
// profile inside one (hex, often compressed) loses its places in the same
// way and is packed again, so a PNG may change its length.

#include <string>

#include "metadata/PlaceTaken.h"

namespace zelvora {

enum class TPlaceRemoval {
  Unchanged,  // the file tells no place (GIF, BMP, ICO and PCX never do): bytes as they were
  Removed,    // every field FindPlaceTaken named is blank now
  Refused,    // damaged, or a kind the editor does not know: bytes untouched, why says what
};

TPlaceRemoval RemovePlaceTaken(std::string& file, std::string* why = nullptr);

}  // namespace zelvora
