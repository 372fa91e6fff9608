/*
 * Assembles minimal files in byte form (TIFF/Exif blocks, JPEG, PNG, WebP and HEIF), each carrying
 * the given Exif, XMP or IPTC payloads where readers look for them. Short placeholder strings
 * stand where pixel data would go. Small helpers write fixed-size integers in either byte order
 * and wrap payloads in ISO-BMFF boxes. The HEIF builder also takes HeifFaults, which bend its
 * offsets and extents.
 */
#include "support/MetadataFiles.h"

#include <zlib.h>

namespace zelvora::test {
namespace {

// Bytes per value of each TIFF field type; any type not listed, known or not, counts as 1.
std::size_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 1;
  }
}

void Put16(std::string& bytes, std::size_t at, std::uint16_t value, bool big) {
  bytes[at + (big ? 0 : 1)] = static_cast<char>(value >> 8);
  bytes[at + (big ? 1 : 0)] = static_cast<char>(value & 0xFF);
}

std::string Be32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}
std::string Be16(std::uint16_t value) {
  return {static_cast<char>(value >> 8), static_cast<char>(value)};
}
std::string Le32(std::uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

std::string Box(std::string_view type, std::string_view payload) {
  return Be32(static_cast<std::uint32_t>(payload.size() + 8)) + std::string(type) +
         std::string(payload);
}
std::string FullBox(std::string_view type, int version, std::string_view payload) {
  return Box(type, std::string(1, static_cast<char>(version)) + std::string(3, '\0') +
                       std::string(payload));
}

}  // namespace

void PutTiff32(std::string& bytes, std::size_t at, std::uint32_t value, bool big) {
  // The value is written as two 16-bit halves, so 0x01020304 little-endian becomes 04 03 02 01.
  Put16(bytes, at + (big ? 0 : 2), static_cast<std::uint16_t>(value >> 16), big);
  Put16(bytes, at + (big ? 2 : 0), static_cast<std::uint16_t>(value & 0xFFFF), big);
}

std::uint32_t TiffReadU32(const std::string& bytes, std::size_t at, bool big) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + (big ? i : 3 - i)]);
  return value;
}

std::string MakeTiff(const std::vector<TiffField>& ifd0In, const std::vector<TiffField>& gps,
                     bool big, const std::vector<TiffField>& exif) {
  std::vector<TiffField> ifd0 = ifd0In;
  if (!gps.empty()) ifd0.push_back({0x8825, 4, std::string(4, '\0')});
  if (!exif.empty()) ifd0.push_back({0x8769, 4, std::string(4, '\0')});
  // An IFD takes a 2-byte count, 12 bytes per entry and a next-IFD offset left zero; an empty one
  // takes none. IFD0 with three entries spans 8 to 50, where the GPS IFD starts.
  auto ifdSize = [](const std::vector<TiffField>& f) { return f.empty() ? 0 : 2 + 12 * f.size() + 4; };
  const std::size_t ifd0At = 8, gpsAt = ifd0At + ifdSize(ifd0), exifAt = gpsAt + ifdSize(gps);
  // Only the fixed part is allocated; values over four bytes are appended past it as entries are
  // written.
  std::string out(exifAt + ifdSize(exif), '\0');
  out.replace(0, 4, big ? std::string("MM\0*", 4) : std::string("II*\0", 4));
  PutTiff32(out, 4, ifd0At, big);
  auto writeIfd = [&](std::size_t at, const std::vector<TiffField>& fields) {
    Put16(out, at, static_cast<std::uint16_t>(fields.size()), big);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const TiffField& f = fields[i];
      const std::size_t e = at + 2 + 12 * i;
      Put16(out, e, f.tag, big);
      Put16(out, e + 2, f.type, big);
      // The count is the value's bytes divided by the type size, so six bytes of type 3 give a
      // count of 3.
      PutTiff32(out, e + 4, static_cast<std::uint32_t>(f.value.size() / TypeSize(f.type)), big);
      // Pointer tags are recognised only in IFD0, identified by address, so a 0x8825 inside the
      // GPS list is written as an ordinary value.
      if (&fields == &ifd0 && f.tag == 0x8825 && !gps.empty()) {
        PutTiff32(out, e + 8, static_cast<std::uint32_t>(gpsAt), big);
      } else if (&fields == &ifd0 && f.tag == 0x8769 && !exif.empty()) {
        PutTiff32(out, e + 8, static_cast<std::uint32_t>(exifAt), big);
      } else if (f.value.size() <= 4) {
        // Values of up to four bytes sit left-justified in the entry, and the rest of the slot
        // stays zero.
        out.replace(e + 8, f.value.size(), f.value);
      } else {
        // Longer values go at the current end, which is then padded to even length so later
        // offsets stay word-aligned.
        PutTiff32(out, e + 8, static_cast<std::uint32_t>(out.size()), big);
        out += f.value;
        if (out.size() & 1) out += '\0';
      }
    }
  };
  writeIfd(ifd0At, ifd0);
  if (!gps.empty()) writeIfd(gpsAt, gps);
  if (!exif.empty()) writeIfd(exifAt, exif);
  return out;
}

std::string MetadataFile::Jpeg(std::string_view exif, std::string_view xmp, std::string_view iptc) {
  // The two length bytes count themselves but not the marker.
  auto segment = [](char marker, std::string_view payload) {
    return std::string("\xFF") + marker + Be16(static_cast<std::uint16_t>(payload.size() + 2)) +
           std::string(payload);
  };
  std::string out("\xFF\xD8", 2);
  out += segment('\xE0', std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  if (!exif.empty()) out += segment('\xE1', std::string("Exif\0\0", 6) + std::string(exif));
  if (!xmp.empty())
    out += segment('\xE1', std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(xmp));
  if (!iptc.empty()) {
    // One image resource: signature, resource 0x0404, an empty name padded to two bytes, the
    // length and the data, padded to even length.
    std::string resource = std::string("8BIM\x04\x04\0\0", 8) +
                           Be32(static_cast<std::uint32_t>(iptc.size())) + std::string(iptc);
    if (resource.size() & 1) resource += '\0';
    out += segment('\xED', std::string("Photoshop 3.0\0", 14) + resource);
  }
  out += segment('\xDA', std::string("\1\1\0\0\x3F\0", 6)) + "SCANDATA" + "\xFF\xD9";
  return out;
}

std::string MetadataFile::PngChunk(std::string_view type, std::string_view data) {
  std::string body = std::string(type) + std::string(data);
  // The CRC covers type and data, while the length field counts the data alone.
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(static_cast<std::uint32_t>(crc));
}

std::string MetadataFile::Png(std::string_view exif, std::string_view xmp, std::string_view chunks) {
  std::string out("\x89PNG\r\n\x1A\n", 8);
  out += PngChunk("IHDR", Be32(1) + Be32(1) + std::string("\x08\x00\x00\x00\x00", 5));
  if (!exif.empty()) out += PngChunk("eXIf", exif);
  if (!xmp.empty())
    out += PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + std::string(xmp));
  out += std::string(chunks) + PngChunk("IDAT", "PIXELS") + PngChunk("IEND", "");
  return out;
}

std::string MetadataFile::Webp(std::string_view exif, std::string_view xmp) {
  auto chunk = [](std::string_view type, std::string_view data) {
    std::string c = std::string(type) + Le32(static_cast<std::uint32_t>(data.size())) + std::string(data);
    // An odd-sized chunk gets a pad byte that its size field does not count.
    if (data.size() & 1) c += '\0';
    return c;
  };
  std::string body = "WEBP" + chunk("VP8X", std::string(10, '\0')) + chunk("VP8 ", "PIXELS");
  if (!exif.empty()) body += chunk("EXIF", exif);
  if (!xmp.empty()) body += chunk("XMP ", xmp);
  // The RIFF size counts everything after itself: "WEBP" and all chunks with their padding.
  return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string MetadataFile::Heif(std::string_view exif, std::string_view xmp, std::string_view brand,
                               bool exifInIdat, const HeifFaults& faults) {
  const std::string picture = "PICTURE-DATA";
  // The Exif item starts with a 4-byte offset to the TIFF header, which faults may set to any
  // value.
  const std::string exifPayload = Be32(faults.exifHeaderOffset) + std::string(exif);
  const std::string ftyp = Box("ftyp", std::string(brand) + Be32(0) + "mif1" + std::string(brand));
  auto infe = [](std::uint16_t id, std::string_view type, std::string_view mime) {
    std::string payload = Be16(id) + Be16(0) + std::string(type) + std::string(1, '\0');
    if (!mime.empty()) payload += std::string(mime) + std::string(1, '\0');
    return FullBox("infe", 2, payload);
  };
  // Offsets are always written in 4 bytes, so the meta box's size does not depend on mdatData.
  auto meta = [&](std::uint32_t mdatData) {
    const std::uint32_t pictureAt = mdatData;
    const std::uint32_t exifAt =
        faults.exifOffset ? faults.exifOffset : mdatData + static_cast<std::uint32_t>(picture.size());
    // Without faults, mdat holds the picture, the Exif payload and the XMP, in that order. With
    // the Exif in idat, the XMP follows the picture directly, and xmpOnExif points it at the Exif
    // data instead.
    const std::uint32_t xmpAt = faults.xmpOnExif
                                    ? exifAt
                                    : mdatData + static_cast<std::uint32_t>(picture.size()) +
                                          (exifInIdat ? 0 : static_cast<std::uint32_t>(exifPayload.size()));
    const std::string hdlr = FullBox("hdlr", 0, Be32(0) + "pict" + std::string(13, '\0'));
    const std::string iinf = FullBox(
        "iinf", 0, Be16(3) + infe(1, brand == "avif" ? "av01" : "hvc1", "") + infe(2, "Exif", "") +
                       infe(3, "mime", "application/rdf+xml"));
    // version 1, offset and length 4 bytes, no base offset, no index.
    auto item = [](std::uint16_t id, int method, std::vector<std::pair<std::uint32_t, std::uint32_t>> extents) {
      std::string s = Be16(id) + Be16(static_cast<std::uint16_t>(method)) + Be16(0) +
                      Be16(static_cast<std::uint16_t>(extents.size()));
      for (auto [offset, length] : extents) s += Be32(offset) + Be32(length);
      return s;
    };
    const auto exifSize = static_cast<std::uint32_t>(exifPayload.size());
    // Construction method 1 makes the offset relative to the idat box. splitExif gives two extents
    // that skip the byte at exifAt+10.
    std::string exifItem =
        exifInIdat ? item(2, 1, {{0, exifSize}})
        : faults.splitExif ? item(2, 0, {{exifAt, 10}, {exifAt + 11, exifSize - 11}})
                           : item(2, 0, {{exifAt, exifSize}});
    const std::string iloc = FullBox(
        "iloc", 1,
        std::string("\x44\x00", 2) + Be16(3) +
            item(1, 0, {{pictureAt, static_cast<std::uint32_t>(picture.size())}}) + exifItem +
            item(3, 0, {{xmpAt, static_cast<std::uint32_t>(xmp.size())}}));
    std::string inner = hdlr + iinf + iloc;
    if (exifInIdat) inner += Box("idat", exifPayload);
    return FullBox("meta", 0, inner);
  };
  // meta(0) only measures the box. With a 4-character brand, ftyp is 24 bytes, so data starts at
  // 24 + meta size + 8 for the mdat header.
  const std::size_t mdatData = ftyp.size() + meta(0).size() + 8;
  std::string mdat = picture + (exifInIdat ? "" : exifPayload) + std::string(xmp);
  return ftyp + meta(static_cast<std::uint32_t>(mdatData)) + Box("mdat", mdat);
}

}  // namespace zelvora::test
