#pragma once
// The text chunks of a PNG (tEXt, zTXt, iTXt) that keep metadata: their
// keyword and text (inflated), what kind of metadata they hold, and the
// same chunk written anew with another text, compressed as it was.
//
// ImageMagick and exiftool keep EXIF, XMP and IPTC there as hex ("Raw
// profile type exif": a line with the name, one with the length, then the
// bytes as hex digits in lines), and ImageMagick copies every EXIF and XMP
// property it read into a chunk of its own ("exif:GPSLatitude",
// "photoshop:City").

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

enum class TPngTextRole {
  None,       // a text of no concern (a comment, a date, a profile of colours)
  Place,      // the keyword names a place property: the whole chunk tells it
  Exif,       // a raw EXIF profile ("Exif\0\0" and a TIFF structure, or the bare TIFF)
  Xmp,        // an XMP packet: raw as hex, or the text itself ("XML:com.adobe.xmp")
  Iptc,       // IPTC-IIM datasets, or Photoshop resources holding them
  App1,       // a raw APP1 segment: EXIF or XMP by its signature
};

TPngTextRole PngTextRoleOf(std::string_view keyword);

struct TPngText {
  std::string_view Keyword;
  std::string Text;  // inflated
};

// The keyword and text of a chunk from its type and data; nullopt when the
// chunk is not well-formed, its compression is unknown or its text would
// inflate past kMaxPngText.
inline constexpr std::size_t kMaxPngText = 32u << 20;
std::optional<TPngText> ReadPngText(std::string_view type, std::string_view data);

// The chunk's data with text in place of its own, compressed when it was.
std::string PngTextData(std::string_view type, std::string_view data, std::string_view text);

// The bytes of a raw profile's text; nullopt when it is not one.
std::optional<std::string> DecodeRawProfile(std::string_view text);
// The profile's text with bytes (of the same size) in place of its own:
// every character but the changed hex digits stays as it was.
std::string EncodeRawProfile(std::string_view text, std::string_view bytes);

}  // namespace zelvora
