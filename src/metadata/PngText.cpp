/*
 * Reads and rewrites PNG text chunks. TextStart finds where the text begins after the keyword and
 * header fields. Inflate and Deflate move compressed text through zlib, so ReadPngText can read a
 * chunk and PngTextData can build its data anew with the same header. PngTextRoleOf sorts chunks
 * by keyword. DecodeRawProfile and EncodeRawProfile turn a raw profile's hex into bytes and write
 * changed bytes back digit by digit.
 */
#include "metadata/PngText.h"

#include <zlib.h>

#include "util/TextUtils.h"

namespace zelvora {
namespace {

// Where the text starts in the chunk's data and whether it is compressed;
// nullopt when the chunk is not well-formed.
std::optional<std::size_t> TextStart(std::string_view type, std::string_view data, bool& compressed) {
  // The keyword must be 1 to 79 bytes and end in a NUL; for tEXt the text follows it, so
  // "Comment\0hi" gives keywordEnd 7 and start 8.
  const std::size_t keywordEnd = data.find('\0');
  if (keywordEnd == std::string_view::npos || keywordEnd == 0 || keywordEnd > 79) return std::nullopt;
  compressed = false;
  if (type == "tEXt") return keywordEnd + 1;
  if (type == "zTXt") {
    if (data.size() < keywordEnd + 2 || data[keywordEnd + 1] != 0) return std::nullopt;
    compressed = true;
    return keywordEnd + 2;
  }
  // iTXt keeps a flag and a method byte, then two NUL-ended fields; any other chunk type is
  // refused.
  if (type != "iTXt" || data.size() < keywordEnd + 3) return std::nullopt;
  const char flag = data[keywordEnd + 1], method = data[keywordEnd + 2];
  if ((flag != 0 && flag != 1) || method != 0) return std::nullopt;
  compressed = flag == 1;
  std::size_t at = keywordEnd + 3;
  for (int field = 0; field < 2; ++field) {  // language tag, translated keyword
    at = data.find('\0', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
  return at;
}

// The result only counts when zlib reports the stream's end, so input cut short, a stream asking
// for a dictionary, or corrupt data all give nullopt.
std::optional<std::string> Inflate(std::string_view packed) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
    // Stops once the text grows past kMaxPngText, so a small chunk cannot expand without bound.
    if (out.size() > kMaxPngText) result = Z_MEM_ERROR;
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

// compressBound's size is enough for one compress2 call; when the call fails the text comes back
// empty.
std::string Deflate(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the hex digits of a raw profile start; npos when the text has no
// header ("\n" name "\n" blanks length "\n").
std::size_t HexStart(std::string_view text) {
  // For "\nexif\n  12\nab..." the name line ends at 5, the digits are at 8 and 9, the newline is
  // at 10, and the hex starts at 11.
  if (!text.starts_with('\n')) return std::string_view::npos;
  std::size_t at = text.find('\n', 1);
  if (at == std::string_view::npos) return at;
  ++at;
  while (at < text.size() && IsSpace(text[at])) ++at;
  const std::size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == digits || at >= text.size() || text[at] != '\n') return std::string_view::npos;
  return at + 1;
}

}  // namespace

// The XMP keyword is matched exactly; all others are compared in lower case, so "Raw profile type
// EXIF" gives Exif.
TPngTextRole PngTextRoleOf(std::string_view keyword) {
  if (keyword == "XML:com.adobe.xmp") return TPngTextRole::Xmp;
  const std::string lower = LowerCase(keyword);
  if (lower.starts_with("raw profile type ")) {
    const std::string_view name = std::string_view(lower).substr(17);
    if (name == "exif") return TPngTextRole::Exif;
    if (name == "xmp") return TPngTextRole::Xmp;
    if (name == "iptc" || name == "8bim") return TPngTextRole::Iptc;
    if (name == "app1") return TPngTextRole::App1;
    return TPngTextRole::None;
  }
  // Property chunks are named prefix:local and split at the last colon, so "exif:GPSLatitude" is a
  // Place by its local name and "photoshop:City" only by its prefix.
  const std::size_t colon = lower.rfind(':');
  const std::string_view prefix = colon == std::string::npos ? "" : std::string_view(lower).substr(0, colon);
  const std::string_view local = colon == std::string::npos ? lower : std::string_view(lower).substr(colon + 1);
  if (local.starts_with("gps") || local.find("latitude") != std::string_view::npos ||
      local.find("longitude") != std::string_view::npos ||
      local.find("location") != std::string_view::npos || local == "countrycode")
    return TPngTextRole::Place;
  if (prefix == "photoshop" && (local == "city" || local == "state" || local == "country"))
    return TPngTextRole::Place;
  return TPngTextRole::None;
}

std::optional<TPngText> ReadPngText(std::string_view type, std::string_view data) {
  bool compressed = false;
  const std::optional<std::size_t> start = TextStart(type, data, compressed);
  if (!start) return std::nullopt;
  TPngText text;
  // Keyword views into data, so data must outlive the returned text.
  text.Keyword = data.substr(0, data.find('\0'));
  if (!compressed) {
    if (data.size() - *start > kMaxPngText) return std::nullopt;
    text.Text = std::string(data.substr(*start));
    return text;
  }
  std::optional<std::string> inflated = Inflate(data.substr(*start));
  if (!inflated) return std::nullopt;
  text.Text = std::move(*inflated);
  return text;
}

// The header up to the text is kept byte for byte, and a chunk that is not well-formed comes back
// unchanged. Compressed text is deflated anew, so its bytes need not match the old ones.
std::string PngTextData(std::string_view type, std::string_view data, std::string_view text) {
  bool compressed = false;
  const std::optional<std::size_t> start = TextStart(type, data, compressed);
  if (!start) return std::string(data);
  return std::string(data.substr(0, *start)) + (compressed ? Deflate(text) : std::string(text));
}

// Blanks between digits are skipped. Any other non-hex character, or an odd count of digits, means
// the text is not a profile. Two digits make one byte, high nibble first.
std::optional<std::string> DecodeRawProfile(std::string_view text) {
  const std::size_t start = HexStart(text);
  if (start == std::string_view::npos) return std::nullopt;
  std::string bytes;
  bytes.reserve((text.size() - start) / 2);
  int high = -1;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (IsSpace(text[i])) continue;
    const int value = HexValue(text[i]);
    if (value < 0) return std::nullopt;
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::string EncodeRawProfile(std::string_view text, std::string_view bytes) {
  std::string out(text);
  const std::size_t start = HexStart(text);
  if (start == std::string_view::npos) return out;
  std::size_t nibble = 0;
  // Nibble n is the high or low half of byte n/2, and blanks and line breaks are skipped. Only
  // digits that differ are rewritten, in the old digit's case, so the line layout stays as it was.
  for (std::size_t i = start; i < out.size() && nibble / 2 < bytes.size(); ++i) {
    const int old = HexValue(out[i]);
    if (old < 0) continue;
    const auto byte = static_cast<unsigned char>(bytes[nibble / 2]);
    const int value = nibble % 2 == 0 ? byte >> 4 : byte & 15;
    if (value != old) {
      const bool upper = out[i] >= 'A' && out[i] <= 'F';
      out[i] = (upper ? "0123456789ABCDEF" : "0123456789abcdef")[value];
    }
    ++nibble;
  }
  return out;
}

}  // namespace zelvora
