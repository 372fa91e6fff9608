#pragma once
// What a photo says of itself beyond its date and camera: the title and
// description its owner gave it (in EXIF, XMP or IPTC, as photo programs
// and phones write them) and how it was taken (lens and exposure). The
// modern picture pages show them.

#include <string>
#include <string_view>

namespace zelvora {

struct TPhotoWords {
  std::string Title;        // XMP dc:title, else IPTC object name
  std::string Description;  // XMP dc:description, else IPTC caption, else EXIF ImageDescription
  std::string Lens;         // "EF-S 18-135mm f/3.5-5.6 IS"
  std::string Exposure;     // "1/250 s, f/8, ISO 100, 50 mm": what is known of it
};

// Reads them from a picture file's bytes (the EXIF fields from a JPEG's
// APP1 block; XMP wherever a packet lies in the first part of the file;
// IPTC from a JPEG's APP13 block). Texts come as UTF-8 on one or more
// lines, without control bytes; the placeholder descriptions cameras fill
// in ("OLYMPUS DIGITAL CAMERA") count as none. Empty fields where nothing
// is found; never throws for damaged input.
TPhotoWords ReadPhotoWords(std::string_view fileBytes);

}  // namespace zelvora
