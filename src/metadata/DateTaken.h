#pragma once
// The date a picture was taken as its EXIF block writes it, from JPEG,
// HEIF/AVIF, PNG (eXIf), WebP and TIFF bytes. Only the texts: what they
// mean, and which of them to trust, is the caller's to decide.

#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TExifDateText {
  std::string DateTime;  // "YYYY:MM:DD HH:MM:SS" as written, NULs and all
  std::string Offset;    // "+HH:MM" as written; empty when the file has none
};

// The dates the file's EXIF block holds, in the order they are trusted:
// DateTimeOriginal with OffsetTimeOriginal, DateTimeDigitized with
// OffsetTimeDigitized, IFD0's DateTime with OffsetTime. Those missing are
// left out; empty for a file without an EXIF block. A damaged block gives
// what was read before the damage.
std::vector<TExifDateText> ReadExifDateTexts(std::string_view fileBytes);

}  // namespace zelvora
