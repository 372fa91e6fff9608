#pragma once
// What the modern image pages print under a photo from its EXIF block: when
// it was taken and with which camera.

#include <string>
#include <string_view>

namespace zelvora {

struct TExifCaption {
  std::string Taken;   // "2024-05-17 14:03", empty when unknown
  std::string Camera;  // "Canon EOS 80D", empty when unknown
};

// Reads DateTimeOriginal (else DateTime) and Make and Model from the EXIF
// block of a JPEG file's bytes. Only printable ASCII is kept: the texts go
// into pages. Empty fields for a file without a readable block.
TExifCaption ReadExifCaption(std::string_view fileBytes);

}  // namespace zelvora
