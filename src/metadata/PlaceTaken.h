#pragma once
// "Where was this taken": every field of a picture file that tells the
// place, found in the file's own bytes. One reader for the count of a run,
// the gallery check and the removal, so that all three name the same fields.
//
// The fields are the values of the EXIF GPS IFD (all but its version), the
// XMP GPS properties (exif:GPS..., drones' own), places (photoshop:City,
// State, Country; Iptc4xmpCore:Location, CountryCode; Iptc4xmpExt:
// LocationCreated, LocationShown; any other ...Location... property), the
// IPTC-IIM places (location code and name, city, sub-location,
// province/state, country code and name) and the places maker notes keep
// (Casio HometownCity, Samsung location names, Panasonic location, country,
// state and city). A field whose value is already blank is not named.

#include <string>
#include <string_view>
#include <vector>

#include "metadata/MetadataBlocks.h"

namespace zelvora {

struct TPlaceField {
  // How exiftool's users know it: "GPSLatitude", "XMP photoshop:City",
  // "IPTC City", "Casio HometownCity".
  std::string name;
  // The bytes that hold the value, in the file.
  TByteRange range;
  // What removal writes over them, as many bytes: zeros for binary values
  // (a single rational becomes 0/1, which readers take as a valid zero),
  // spaces in text (XMP and IPTC), so the file keeps its length and
  // structure.
  std::string blank;
  bool position = false;  // a coordinate, not a place name
};

struct TPlaceTaken {
  TMetadataContainer container = TMetadataContainer::Unknown;
  std::vector<TPlaceField> fields;  // in file order
  // Damage met while looking: the fields found before it are listed, but a
  // damaged file cannot be trusted to have no more.
  TMetadataDamage damage = TMetadataDamage::None;
  std::string damageNote;

  bool TellsPlace() const { return !fields.empty(); }
  bool HasPosition() const;
  // The distinct field names, in file order, joined by ", ".
  std::string FieldNames() const;
};

TPlaceTaken FindPlaceTaken(std::string_view file);

}  // namespace zelvora
