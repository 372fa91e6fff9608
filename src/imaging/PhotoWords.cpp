/*
 * Pulls a photo's owner-written title and description, its lens name and its exposure settings out
 * of the first 256 KiB of its bytes. libexif parses the EXIF block only when those bytes start
 * with a JPEG start-of-image marker. The XMP packet and the Photoshop IPTC block are found by
 * plain text searches over the same head, so they are read whatever the format. Every text passes
 * through CleanText, and titles and descriptions then pass through Meaningful, which drops camera
 * placeholders, before the first non-empty candidate is chosen.
 */
#include "imaging/PhotoWords.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "util/TextUtils.h"

namespace zelvora {
namespace {

// Metadata lies near the start of a file; a packet further in is not looked for.
constexpr std::size_t kSearchBytes = 256 * 1024;
// A cap counted in raw bytes and applied before conversion to UTF-8, so the converted text may
// come out longer.
constexpr std::size_t kMaxText = 2000;

// Lets unique_ptr release an ExifData through libexif's reference count rather than through
// delete.
struct TExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// UTF-8 (other bytes read as Windows-1252), control bytes as blanks but
// line breaks kept, trimmed and cut to a sane length.
std::string CleanText(std::string_view raw) {
  std::string text = ToUtf8(raw.substr(0, kMaxText));
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A carriage return also becomes a line break, so a \r\n pair yields two of them.
    if (c == '\n' || c == '\r')
      clean += '\n';
    else
      clean += (byte < 0x20 || byte == 0x7F) ? ' ' : c;
  }
  return Trim(clean);
}

// What cameras write when the owner wrote nothing.
bool IsPlaceholder(const std::string& text) {
  // Only an exact match of the whole lowercased text counts, so a placeholder inside a longer text
  // is kept; every text reaching here has already passed through CleanText.
  static constexpr std::array<std::string_view, 8> kPlaceholders = {
      "olympus digital camera", "sony dsc", "digital camera", "default",
      "camera", "image", "minolta digital camera", "kodak digital still camera"};
  const std::string lower = LowerCase(text);
  return std::find(kPlaceholders.begin(), kPlaceholders.end(), lower) != kPlaceholders.end();
}

std::string Meaningful(std::string text) { return IsPlaceholder(text) ? std::string() : text; }

ExifEntry* EntryOf(ExifData* data, ExifIfd ifd, ExifTag tag) {
  return exif_content_get_entry(data->ifd[ifd], tag);
}

std::string AsciiEntry(ExifData* data, ExifIfd ifd, ExifTag tag) {
  ExifEntry* entry = EntryOf(data, ifd, tag);
  // Only ASCII-format entries are read, and the text ends at the first NUL within the entry's
  // size, or at the size.
  if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return {};
  const auto* bytes = reinterpret_cast<const char*>(entry->data);
  return CleanText(std::string_view(bytes, std::find(bytes, bytes + entry->size, '\0') - bytes));
}

// The first value of an unsigned rational or short entry; nullopt-like -1.
double NumberEntry(ExifData* data, ExifTag tag) {
  ExifEntry* entry = EntryOf(data, EXIF_IFD_EXIF, tag);
  // Only the EXIF sub-IFD is searched; -1 covers a missing entry, a zero denominator and any other
  // format, and every caller keeps only values above 0. The size checks keep each read within the
  // entry's data.
  if (entry == nullptr || entry->data == nullptr || entry->components < 1) return -1;
  const ExifByteOrder order = exif_data_get_byte_order(data);
  if (entry->format == EXIF_FORMAT_RATIONAL && entry->size >= 8) {
    const ExifRational r = exif_get_rational(entry->data, order);
    return r.denominator == 0 ? -1 : static_cast<double>(r.numerator) / r.denominator;
  }
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
    return exif_get_short(entry->data, order);
  if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4)
    return exif_get_long(entry->data, order);
  return -1;
}

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  // One decimal, with a trailing .0 dropped: 8.0 gives "8", and 2.8 stays "2.8".
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

std::string ExposureText(ExifData* data) {
  std::vector<std::string> parts;
  const double time = NumberEntry(data, EXIF_TAG_EXPOSURE_TIME);
  if (time > 0 && time < 3600) {
    // Times under half a second are shown as a reciprocal: 0.004 gives lround(250), so "1/250 s";
    // 1.3 gives "1.3 s". Times of an hour or more are left out.
    if (time < 0.5)
      parts.push_back("1/" + std::to_string(std::lround(1 / time)) + " s");
    else
      parts.push_back(Decimal(time) + " s");
  }
  const double f = NumberEntry(data, EXIF_TAG_FNUMBER);
  if (f > 0 && f < 1000) parts.push_back("f/" + Decimal(f));
  const double iso = NumberEntry(data, EXIF_TAG_ISO_SPEED_RATINGS);
  if (iso > 0) parts.push_back("ISO " + std::to_string(std::lround(iso)));
  const double focal = NumberEntry(data, EXIF_TAG_FOCAL_LENGTH);
  if (focal > 0 && focal < 100000) parts.push_back(Decimal(focal) + " mm");
  std::string text;
  // Joined with commas, so absent values leave no empty slots: an entry with only an ISO of 100
  // gives "ISO 100".
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The default-language text of an XMP language alternative (dc:title,
// dc:description): the x-default item, else the first one. Also the
// attribute form some writers use for a single value.
std::string XmpAltText(std::string_view packet, std::string_view property) {
  const std::string open = "<" + std::string(property);
  std::size_t at = packet.find(open);
  // A match must be followed by '>' or white space, so a longer name that starts with the same
  // text is skipped.
  while (at != std::string_view::npos) {
    const char after = at + open.size() < packet.size() ? packet[at + open.size()] : '\0';
    if (after == '>' || after == ' ' || after == '\t' || after == '\r' || after == '\n') break;
    at = packet.find(open, at + 1);
  }
  // No element form was found, so the property may be an attribute, name="value", whose value ends
  // at the next quote.
  if (at == std::string_view::npos) {
    const std::string attribute = std::string(property) + "=\"";
    const std::size_t a = packet.find(attribute);
    if (a == std::string_view::npos) return {};
    const std::size_t start = a + attribute.size();
    const std::size_t end = packet.find('"', start);
    if (end == std::string_view::npos) return {};
    return CleanText(XmlUnescape(packet.substr(start, end - start)));
  }
  const std::string close = "</" + std::string(property) + ">";
  // The block runs from the opening tag to the first closing tag, and list items are searched only
  // inside it.
  const std::size_t end = packet.find(close, at);
  if (end == std::string_view::npos) return {};
  const std::string_view block = packet.substr(at, end - at);
  std::string first;
  for (std::size_t li = block.find("<rdf:li"); li != std::string_view::npos;
       li = block.find("<rdf:li", li + 1)) {
    const std::size_t tagEnd = block.find('>', li);
    const std::size_t itemEnd = block.find("</rdf:li>", li);
    // A list item lacking its '>' or its closing tag ends the search, and what was found so far is
    // kept.
    if (tagEnd == std::string_view::npos || itemEnd == std::string_view::npos || itemEnd < tagEnd)
      break;
    const std::string_view tag = block.substr(li, tagEnd - li);
    const std::string text = CleanText(XmlUnescape(block.substr(tagEnd + 1, itemEnd - tagEnd - 1)));
    if (tag.find("x-default") != std::string_view::npos) return text;
    // first holds the first item with non-empty cleaned text, which is returned when no item
    // carries x-default.
    if (first.empty()) first = text;
  }
  return first;
}

std::string_view XmpPacket(std::string_view bytes) {
  const std::size_t start = bytes.find("<x:xmpmeta");
  if (start == std::string_view::npos) return {};
  const std::size_t end = bytes.find("</x:xmpmeta>", start);
  // Without a closing tag the packet runs to the end of the searched bytes; without an opening tag
  // it is empty, and every search in it then fails.
  return bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

struct TIptc {
  std::string ObjectName, Caption;
};

// IPTC datasets of record 2 in a JPEG's APP13 Photoshop block.
TIptc ReadIptc(std::string_view bytes) {
  TIptc iptc;
  constexpr std::string_view kPhotoshop = "Photoshop 3.0";
  const std::size_t block = bytes.find(kPhotoshop);
  if (block == std::string_view::npos) return iptc;
  const auto u8 = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Walk the 8BIM resources to the IPTC one (0x0404).
  std::size_t p = block + kPhotoshop.size() + 1;
  while (p + 12 <= bytes.size() && bytes.substr(p, 4) == "8BIM") {
    // Each resource is "8BIM", a 16-bit big-endian id, a padded Pascal name, a 32-bit big-endian
    // size and then the data; the loop needs at least 12 bytes for the smallest header.
    const unsigned id = (u8(p + 4) << 8) | u8(p + 5);
    std::size_t q = p + 6;
    const std::size_t nameLength = u8(q);
    // The length byte and the name together take an even count: a length of 0 takes 2 bytes, a
    // length of 3 takes 4.
    q += 1 + nameLength + ((nameLength + 1) % 2);  // Pascal name, padded to even
    if (q + 4 > bytes.size()) break;
    const std::size_t size = (static_cast<std::size_t>(u8(q)) << 24) | (u8(q + 1) << 16) |
                             (u8(q + 2) << 8) | u8(q + 3);
    q += 4;
    // Since q + 4 fits within the bytes, this subtraction cannot wrap; a size reaching past the
    // bytes ends the walk.
    if (size > bytes.size() - q) break;
    if (id == 0x0404) {
      // IPTC datasets are laid out as 0x1C, record, dataset, a 16-bit big-endian length, then the
      // value; the walk stops at the resource's end or at any other lead byte.
      for (std::size_t r = q; r + 5 <= q + size && u8(r) == 0x1C;) {
        const unsigned record = u8(r + 1), dataset = u8(r + 2);
        const std::size_t length = (u8(r + 3) << 8) | u8(r + 4);
        if (length & 0x8000) break;  // extended lengths: not texts we read
        r += 5;
        if (length > q + size - r) break;
        const std::string_view value = bytes.substr(r, length);
        // Record 2 dataset 5 is the object name and dataset 120 the caption; a repeated dataset
        // replaces the earlier value.
        if (record == 2 && dataset == 5) iptc.ObjectName = std::string(value);
        if (record == 2 && dataset == 120) iptc.Caption = std::string(value);
        r += length;
      }
      // Only the first IPTC resource is read.
      break;
    }
    // Resource data is padded to an even length, so a size of 5 moves on by 6.
    p = q + size + (size % 2);
  }
  // Texts without the UTF-8 mark are Latin-1 in practice: CleanText reads
  // bytes that are not UTF-8 so.
  iptc.ObjectName = CleanText(iptc.ObjectName);
  iptc.Caption = CleanText(iptc.Caption);
  return iptc;
}

}  // namespace

TPhotoWords ReadPhotoWords(std::string_view fileBytes) {
  TPhotoWords words;
  const std::string_view head = fileBytes.substr(0, std::min(fileBytes.size(), kSearchBytes));
  std::string exifDescription;
  // EXIF is parsed only after a JPEG start-of-image marker; other formats still get XMP and IPTC
  // from the searches below.
  if (head.size() >= 4 && static_cast<unsigned char>(head[0]) == 0xFF &&
      static_cast<unsigned char>(head[1]) == 0xD8) {
    std::unique_ptr<ExifData, TExifDataDeleter> data(exif_data_new());
    if (data) {
      // Keeps libexif from adding or altering entries on load to fit the specification, so only
      // what the file holds is read.
      exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
      exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(head.data()),
                          static_cast<unsigned int>(head.size()));
      exifDescription = AsciiEntry(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION);
      words.Lens = AsciiEntry(data.get(), EXIF_IFD_EXIF, EXIF_TAG_LENS_MODEL);
      words.Exposure = ExposureText(data.get());
    }
  }
  const std::string_view packet = XmpPacket(head);
  const TIptc iptc = ReadIptc(head);
  words.Title = Meaningful(XmpAltText(packet, "dc:title"));
  if (words.Title.empty()) words.Title = Meaningful(iptc.ObjectName);
  // All three candidates are built first, then the first one left non-empty by Meaningful wins.
  for (const std::string& text : {XmpAltText(packet, "dc:description"), iptc.Caption, exifDescription}) {
    words.Description = Meaningful(text);
    if (!words.Description.empty()) break;
  }
  return words;
}

}  // namespace zelvora
