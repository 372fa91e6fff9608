#pragma once
// Where a picture was taken, as its metadata tells it: the EXIF GPS tags,
// the XMP "exif:GPS..." properties and the named places of XMP and IPTC.
// Read and removed through exiv2, which edits the metadata segments only:
// the picture data of a JPEG stays byte for byte as it was.

#include <string>
#include <string_view>

namespace zelvora {

// True when the file's metadata holds a GPS position (EXIF GPS latitude or
// longitude, or the XMP exif:GPS properties). False for files exiv2 cannot
// read, files without metadata and pictures of kinds that carry none.
bool HasGpsPosition(std::string_view bytes);
bool FileHasGpsPosition(const std::string& path);

enum class TLocationRemoval {
  Unchanged,  // there was nothing to remove: the bytes are as they were
  Removed,    // bytes holds the file without its location
  Failed,     // the metadata could not be read or written back; bytes unchanged
};

// Removes the GPS tags, the XMP GPS properties and the named places (XMP
// and IPTC city, state, country, sub-location) from a picture file's bytes,
// in memory. Everything else, the orientation tag and the colour profile
// among it, stays.
TLocationRemoval RemoveLocation(std::string& bytes);

}  // namespace zelvora
