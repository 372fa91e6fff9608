#pragma once
// "Where was this taken": every field of a picture file that tells the
// place, found in the file's own bytes. One reader for the count of a run,
// the gallery check and the removal, so that all three name the same fields.
//
// The fields are the values of the EXIF GPS IFD (its coordinates with their
// hemispheres, and all else but the version, the units and the status), the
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
#include "metadata/PngText.h"

namespace zelvora {

struct TPlaceField {
  // How exiftool's users know it: "GPSLatitude", "XMP photoshop:City",
  // "IPTC City", "Casio HometownCity".
  std::string Name;
  // The bytes that hold the value, in the file.
  TByteRange Range;
  // What removal writes over them, as many bytes: zeros for binary values
  // (a single rational becomes 0/1, which readers take as a valid zero),
  // spaces in text (XMP and IPTC), so the file keeps its length and
  // structure.
  std::string Blank;
  bool Position = false;  // a coordinate, not a place name
  // In a PNG text chunk (Range: the chunk's data, Blank: none): removal
  // writes the chunk anew without it, or drops a chunk that names a place.
  bool InTextChunk = false;
};

// A GPS directory that IFD0 points to. Removal takes it out whole: the
// pointer's entry leaves IFD0 (the entries after it move up, the count and
// the next-IFD offset follow) and the directory's bytes are blanked, so no
// hemisphere or empty GPS group is left for a reader to see.
struct TGpsDirectory {
  TByteRange Ifd0;            // IFD0's count, entries and next-IFD offset, in the file
  std::size_t Entry = 0;      // the pointer's 12-byte entry, in the file
  bool BigEndian = false;
  std::vector<TByteRange> Blanks;  // the directory and its values, in the file
  // False when its bytes are shared with another part of the structure:
  // then only its values are blanked.
  bool Removable = false;
};

struct TPlaceTaken {
  TMetadataContainer Container = TMetadataContainer::Unknown;
  std::vector<TPlaceField> Fields;  // in file order
  std::vector<TGpsDirectory> GpsDirectories;
  // Damage met while looking: the fields found before it are listed, but a
  // damaged file cannot be trusted to have no more.
  TMetadataDamage Damage = TMetadataDamage::None;
  std::string DamageNote;

  bool TellsPlace() const { return !Fields.empty(); }
  bool HasPosition() const;
  // The distinct field names, in file order, joined by ", ".
  std::string FieldNames() const;
};

TPlaceTaken FindPlaceTaken(std::string_view file);

// The places of one bare profile a PNG text chunk holds (ranges in it).
TPlaceTaken FindPlaceInProfile(std::string_view profile, TPngTextRole role);

}  // namespace zelvora
