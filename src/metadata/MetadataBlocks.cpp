/*
 * Locates the metadata blocks of JPEG, PNG, WebP, TIFF and HEIF/AVIF files as byte ranges into the
 * whole file. ContainerOf judges the format by its leading bytes, and one format scanner walks the
 * segments, chunks, IFD or item boxes, handing each EXIF, XMP, XMP piece, IPTC or PNG text range
 * to a TCollector. The collector keeps only the first damage met. Its Finish then orders the
 * blocks by offset and flags any two that share bytes. The IPTC helpers split Photoshop resources
 * and IPTC records the same way, keeping what was read before any damage.
 */
#include "metadata/MetadataBlocks.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "metadata/TiffIfd.h"
#include "util/ByteReader.h"
#include "util/IsoBoxes.h"

namespace zelvora {
namespace {

// Collects blocks and the first damage met.
class TCollector {
 public:
  // The container is kept so Finish can exempt a TIFF file's whole-file EXIF range from the
  // overlap check.
  explicit TCollector(TMetadataContainer container) { result_.Container = container; }
  void Add(TMetadataKind kind, std::size_t offset, std::size_t size) {
    result_.Blocks.push_back({kind, {offset, size}});
  }
  // Later damage is ignored, so the note always describes the earliest problem found.
  void Damage(TMetadataDamage damage, std::string note) {
    if (result_.Damage != TMetadataDamage::None) return;
    result_.Damage = damage;
    result_.DamageNote = std::move(note);
  }
  bool Damaged() const { return result_.Damage != TMetadataDamage::None; }
  // The stable sort keeps insertion order among blocks at the same offset; after it, the
  // collector's result is moved out and should not be used again.
  TMetadataBlocks Finish() {
    std::stable_sort(result_.Blocks.begin(), result_.Blocks.end(),
                     [](const TMetadataBlock& a, const TMetadataBlock& b) {
                       return a.Range.Offset < b.Range.Offset;
                     });
    // The XMP and IPTC of a TIFF file lie inside its one TIFF structure;
    // that is no overlap. Only those blocks among themselves may not share.
    std::size_t previousEnd = 0;
    for (const TMetadataBlock& block : result_.Blocks) {
      if (result_.Container == TMetadataContainer::Tiff && block.Kind == TMetadataKind::Exif)
        continue;
      // previousEnd is the furthest end seen so far: blocks at offsets 10 (size 10) and 15 flag
      // Overlap, since 15 < 20.
      if (block.Range.Offset < previousEnd)
        Damage(TMetadataDamage::Overlap, "two metadata blocks share bytes");
      previousEnd = std::max(previousEnd, block.Range.End());
    }
    return std::move(result_);
  }

 private:
  TMetadataBlocks result_;
};

// An EXIF payload may start with "Exif\0\0" before its TIFF header.
void AddExif(TCollector& out, std::string_view file, std::size_t offset, std::size_t size) {
  // Both the "Exif\0\0" prefix and a bare TIFF header are accepted; the recorded range starts at
  // the TIFF header.
  if (size >= 6 && file.substr(offset, 6) == std::string_view("Exif\0\0", 6)) {
    offset += 6;
    size -= 6;
  }
  std::uint32_t first = 0;
  // A range without a readable TIFF header is reported and not listed, so readers never get it.
  if (!TIfdReader::ForTiff(file.substr(offset, size), &first)) {
    out.Damage(TMetadataDamage::OutOfBounds, "an EXIF block without a TIFF header");
    return;
  }
  out.Add(TMetadataKind::Exif, offset, size);
}

// ---- JPEG ----

constexpr std::string_view kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kXmpExtension("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr std::string_view kPhotoshop("Photoshop 3.0\0", 14);

// Photoshop image resources ("8BIM" id name size data): the IPTC block is
// resource 0x0404.
void AddPhotoshopIptc(TCollector& out, std::string_view file, std::size_t at, std::size_t end) {
  // Twelve bytes are the least one resource takes: signature 4, id 2, an empty name padded to 2,
  // size 4.
  while (at < end && end - at >= 12) {
    if (file.substr(at, 4) != "8BIM") return;  // padding or other vendors: nothing of ours
    const std::uint32_t id = Be16(file, at + 4);
    const std::size_t nameLength = static_cast<std::uint8_t>(file[at + 6]);
    // The name is a length byte plus its text, padded to an even total: a 3-byte name takes 4
    // bytes, a 4-byte name 6.
    std::size_t pos = at + 6 + ((nameLength + 2) & ~std::size_t{1});
    if (!Fits(end, pos, 4)) {
      out.Damage(TMetadataDamage::OutOfBounds, "a Photoshop resource runs past its segment");
      return;
    }
    const std::size_t size = Be32(file, pos);
    pos += 4;
    if (!Fits(end, pos, size)) {
      out.Damage(TMetadataDamage::OutOfBounds, "a Photoshop resource runs past its segment");
      return;
    }
    if (id == 0x0404) out.Add(TMetadataKind::Iptc, pos, size);
    // Resource data is padded to an even length.
    at = pos + size + (size & 1);
  }
}

void FindInJpeg(TCollector& out, std::string_view file) {
  // Scanning starts after the 2-byte SOI.
  std::size_t at = 2;
  while (at < file.size()) {
    if (static_cast<std::uint8_t>(file[at]) != 0xFF) {
      out.Damage(TMetadataDamage::OutOfBounds, "a JPEG segment does not start with a marker");
      return;
    }
    while (at < file.size() && static_cast<std::uint8_t>(file[at]) == 0xFF) ++at;  // fill bytes
    if (at >= file.size()) return;
    const std::uint8_t marker = static_cast<std::uint8_t>(file[at++]);
    // Metadata segments precede the scan, so SOS or EOI ends the search.
    if (marker == 0xD9 || marker == 0xDA) return;  // the picture data: no metadata after it
    // TEM, RST0 to RST7 and SOI carry no length field.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    // The length counts its own two bytes, so it must be at least 2 and fit in the file; a length
    // of 16 leaves a 14-byte payload.
    if (!Fits(file.size(), at, 2) || Be16(file, at) < 2 ||
        !Fits(file.size(), at, Be16(file, at))) {
      out.Damage(TMetadataDamage::OutOfBounds, "a JPEG segment runs past the end of the file");
      return;
    }
    const std::size_t length = Be16(file, at);
    const std::size_t data = at + 2, size = length - 2;
    const std::string_view payload = file.substr(data, size);
    // size >= 6 keeps size - 6 from wrapping; the 6-byte prefix is skipped here.
    if (marker == 0xE1 && payload.starts_with(std::string_view("Exif\0", 5)) && size >= 6) {
      AddExif(out, file, data + 6, size - 6);
    } else if (marker == 0xE1 && payload.starts_with(kXmpSignature)) {
      out.Add(TMetadataKind::Xmp, data + kXmpSignature.size(), size - kXmpSignature.size());
    } else if (marker == 0xE1 && payload.starts_with(kXmpExtension)) {
      // Only the piece after the extension header is listed; a segment shorter than the header is
      // skipped without damage.
      const std::size_t header = kXmpExtension.size() + 32 + 4 + 4;  // GUID, full length, offset
      if (size >= header) out.Add(TMetadataKind::XmpPiece, data + header, size - header);
    } else if (marker == 0xED && payload.starts_with(kPhotoshop)) {
      // The resources run from after the Photoshop signature to the segment's end.
      AddPhotoshopIptc(out, file, data + kPhotoshop.size(), data + size);
    }
    at = data + size;
  }
}

// ---- PNG ----

void FindInPng(TCollector& out, std::string_view file) {
  // Chunks begin after the 8-byte PNG signature; each has a 4-byte length and 4-byte type before
  // its data and a 4-byte CRC after it.
  std::size_t at = 8;
  while (Fits(file.size(), at, 8)) {
    const std::size_t length = Be32(file, at);
    const std::string_view type = file.substr(at + 4, 4);
    const std::size_t data = at + 8;
    // Both the data and its CRC must lie inside the file.
    if (!Fits(file.size(), data, length) || !Fits(file.size(), data + length, 4)) {
      out.Damage(TMetadataDamage::OutOfBounds, "a PNG chunk runs past the end of the file");
      return;
    }
    const bool xmpText = file.substr(data, 18) == std::string_view("XML:com.adobe.xmp\0", 18);
    // plainXmp is an iTXt chunk with the XMP keyword whose compression flag, the byte after the
    // keyword, is zero.
    const bool plainXmp = type == "iTXt" && xmpText && length > 18 && file[data + 18] == 0;
    if (type == "tEXt" || type == "zTXt" || (type == "iTXt" && !plainXmp)) {
      // ImageMagick and exiftool keep EXIF, IPTC and XMP in text chunks as
      // hex ("Raw profile type exif"), mostly compressed, and ImageMagick
      // copies EXIF tags one to a chunk ("exif:GPSLatitude"): the text
      // chunk reader unpacks them.
      out.Add(TMetadataKind::PngText, data, length);
    } else if (type == "eXIf") {
      AddExif(out, file, data, length);
    } else if (type == "iTXt") {
      constexpr std::string_view kKeyword("XML:com.adobe.xmp\0", 18);
      const std::string_view chunk = file.substr(data, length);
      if (chunk.starts_with(kKeyword) && chunk.size() >= kKeyword.size() + 2) {
        const bool compressed = chunk[kKeyword.size()] != 0;
        // Language tag and translated keyword, each ended by a zero.
        std::size_t text = kKeyword.size() + 2;
        for (int field = 0; field < 2 && text != std::string_view::npos; ++field) {
          text = chunk.find('\0', text);
          if (text != std::string_view::npos) ++text;
        }
        // A missing terminator leaves npos, reported as a chunk cut short.
        if (text == std::string_view::npos) {
          out.Damage(TMetadataDamage::OutOfBounds, "a PNG XMP chunk is cut short");
        } else if (!compressed) {
          out.Add(TMetadataKind::Xmp, data + text, length - text);
        }
      }
    } else if (type == "IEND") {
      return;
    }
    // The next chunk follows this chunk's data and CRC.
    at = data + length + 4;
  }
}

// ---- WebP ----

void FindInWebp(TCollector& out, std::string_view file) {
  // The RIFF size counts bytes after its first 8 and is clipped to the file, so a larger declared
  // size cannot take the scan past the end.
  const std::size_t riffEnd = std::min<std::size_t>(file.size(), std::size_t{8} + Le32(file, 4));
  // Chunks start after "RIFF", the size and "WEBP".
  std::size_t at = 12;
  while (Fits(riffEnd, at, 8)) {
    const std::string_view type = file.substr(at, 4);
    const std::size_t size = Le32(file, at + 4);
    const std::size_t data = at + 8;
    if (!Fits(riffEnd, data, size)) {
      out.Damage(TMetadataDamage::OutOfBounds, "a WebP chunk runs past the end of the file");
      return;
    }
    if (type == "EXIF") AddExif(out, file, data, size);
    if (type == "XMP ") out.Add(TMetadataKind::Xmp, data, size);
    // Chunks are padded to an even size.
    at = data + size + (size & 1);
  }
}

// ---- TIFF ----

void FindInTiff(TCollector& out, std::string_view file) {
  std::uint32_t first = 0;
  const auto reader = TIfdReader::ForTiff(file, &first);
  if (!reader) {
    out.Damage(TMetadataDamage::OutOfBounds, "the TIFF header is cut short");
    return;
  }
  // The TIFF structure is the file itself, so the whole file is listed as one EXIF block.
  out.Add(TMetadataKind::Exif, 0, file.size());
  const auto ifd0 = reader->ReadIfd(first);
  if (!ifd0) {
    out.Damage(TMetadataDamage::OutOfBounds, "the first IFD lies outside the file");
    return;
  }
  // Only IFD0 is searched for XMP, IPTC and Photoshop tags.
  for (const TIfdEntry& entry : ifd0->Entries) {
    if (entry.Tag != kTagXmpPacket && entry.Tag != kTagIptcNaa && entry.Tag != kTagPhotoshop)
      continue;
    if (!entry.ValueInBounds) {
      out.Damage(TMetadataDamage::OutOfBounds, "a metadata tag's value lies outside the file");
      // The scan goes on to the remaining tags, though only the first damage is kept.
      continue;
    }
    if (entry.Tag == kTagPhotoshop) {
      AddPhotoshopIptc(out, file, entry.Value.Offset, entry.Value.End());
    } else {
      // Blocks inside the TIFF structure: listed on their own for the
      // readers of XMP and IPTC, not as a second owner of the bytes.
      out.Add(entry.Tag == kTagXmpPacket ? TMetadataKind::Xmp : TMetadataKind::Iptc,
              entry.Value.Offset, entry.Value.Size);
    }
  }
}

// ---- HEIF and AVIF (ISO base media file format) ----

bool IsHeifBrand(std::string_view brand) {
  for (std::string_view known : {"mif1", "msf1", "heic", "heix", "heim", "heis", "hevc", "hevx",
                                 "avif", "avis", "mif2"})
    if (brand == known) return true;
  return false;
}

// A file counts as HEIF when any of its listed brands is one of the known ones.
bool IsHeif(std::string_view file) {
  const std::vector<std::string_view> brands = IsoBrands(file);
  return std::any_of(brands.begin(), brands.end(), IsHeifBrand);
}

// Ranges are half-open: [0,10) and [10,20) do not intersect.
bool Intersect(const TByteRange& a, const TByteRange& b) {
  return a.Offset < b.End() && b.Offset < a.End();
}

void FindInHeif(TCollector& out, std::string_view file) {
  const TIsoMeta meta = ReadIsoMeta(file);
  // Damage among top-level boxes is reported, but a meta box that was found is still read.
  if (!meta.TopWhole) out.Damage(TMetadataDamage::OutOfBounds, "a box runs past the end of the file");
  if (!meta.Found) return;
  if (!meta.InsideWhole) {
    out.Damage(TMetadataDamage::OutOfBounds, "a box inside 'meta' runs past its end");
    return;
  }
  const TIsoBox* iinf = meta.Child("iinf");
  const TIsoBox* iloc = meta.Child("iloc");
  // Without iinf or iloc there are no items to list, and no damage is reported.
  if (!iinf || !iloc) return;
  std::vector<TIsoItem> items;
  if (!ReadItemInfo(file, *iinf, items)) {
    out.Damage(TMetadataDamage::OutOfBounds, "the item list 'iinf' is cut short");
    return;
  }
  std::vector<TIsoItemLocation> locations;
  if (!ReadItemLocations(file, *iloc, meta.Child("idat"), locations)) {
    out.Damage(TMetadataDamage::OutOfBounds, "the item locations 'iloc' are cut short");
    return;
  }
  const TByteRange metaBox{meta.Box.Start, meta.Box.End - meta.Box.Start};
  for (const TIsoItem& item : items) {
    const bool exif = item.Type == "Exif";
    const bool xmp = item.Type == "mime" && item.ContentType == "application/rdf+xml";
    if (!exif && !xmp) continue;
    const TIsoItemLocation* location = LocationOf(locations, item.Id);
    if (!location || !location->InBounds) {
      out.Damage(TMetadataDamage::OutOfBounds, "a metadata item lies outside the file");
      continue;
    }
    if (location->Extents.empty()) continue;
    // Construction method 1 places the item in idat; each item is compared for shared bytes only
    // with items of the same method.
    const bool inIdat = location->Method == 1;
    // Pieces that follow each other are one block; others cannot be edited
    // as one.
    TByteRange range = location->Extents.front();
    bool whole = true;
    for (std::size_t e = 1; e < location->Extents.size(); ++e) {
      if (location->Extents[e].Offset != range.End()) whole = false;
      else range.Size += location->Extents[e].Size;
    }
    if (!whole) {
      out.Damage(TMetadataDamage::Unsupported, "a metadata item is split into pieces");
      continue;
    }
    // An item stored by file offset must not lie inside the meta box.
    if (!inIdat && Intersect(range, metaBox)) {
      out.Damage(TMetadataDamage::Overlap, "a metadata item overlaps the 'meta' box");
      continue;
    }
    bool shared = false;
    for (const TIsoItemLocation& other : locations) {
      if (&other == location || (other.Method == 1) != inIdat) continue;
      for (const TByteRange& extent : other.Extents) shared = shared || Intersect(extent, range);
    }
    if (shared) {
      out.Damage(TMetadataDamage::Overlap, "a metadata item shares bytes with another item");
      continue;
    }
    // A non-empty content encoding marks a compressed XMP item, which is not listed.
    if (xmp && !item.Encoding.empty()) {
      out.Damage(TMetadataDamage::Unsupported, "an XMP item is compressed");
      continue;
    }
    if (xmp) {
      out.Add(TMetadataKind::Xmp, range.Offset, range.Size);
      continue;
    }
    // The Exif item: the TIFF header's offset, then the data.
    if (range.Size < 4 || Be32(file, range.Offset) > range.Size - 4) {
      out.Damage(TMetadataDamage::OutOfBounds, "the Exif item's header offset lies outside it");
      continue;
    }
    const std::size_t skip = 4 + Be32(file, range.Offset);
    AddExif(out, file, range.Offset + skip, range.Size - skip);
  }
}

TMetadataContainer ContainerOf(std::string_view file) {
  // JPEG needs the SOI followed by the next marker's 0xFF.
  if (file.size() >= 3 && file.substr(0, 3) == "\xFF\xD8\xFF") return TMetadataContainer::Jpeg;
  if (file.starts_with("\x89PNG\r\n\x1A\n")) return TMetadataContainer::Png;
  if (file.size() >= 12 && file.starts_with("RIFF") && file.substr(8, 4) == "WEBP")
    return TMetadataContainer::Webp;
  if (file.starts_with(std::string_view("II*\0", 4)) || file.starts_with(std::string_view("MM\0*", 4)))
    return TMetadataContainer::Tiff;
  // HEIF is tried last, since it parses boxes rather than matching a fixed signature.
  if (IsHeif(file)) return TMetadataContainer::Heif;
  return TMetadataContainer::Unknown;
}

}  // namespace

// The Unknown container gets no TIFF exemption in Finish, and the ranges are offsets into
// resources, not into a file.
std::vector<TByteRange> IptcInPhotoshopResources(std::string_view resources, bool* damaged) {
  TCollector out(TMetadataContainer::Unknown);
  AddPhotoshopIptc(out, resources, 0, resources.size());
  const TMetadataBlocks found = out.Finish();
  if (damaged) *damaged = found.Damage != TMetadataDamage::None;
  std::vector<TByteRange> ranges;
  for (const TMetadataBlock& block : found.Blocks) ranges.push_back(block.Range);
  return ranges;
}

TMetadataBlocks FindMetadataBlocks(std::string_view file) {
  const TMetadataContainer container = ContainerOf(file);
  TCollector out(container);
  switch (container) {
    case TMetadataContainer::Jpeg: FindInJpeg(out, file); break;
    case TMetadataContainer::Png: FindInPng(out, file); break;
    case TMetadataContainer::Webp: FindInWebp(out, file); break;
    case TMetadataContainer::Tiff: FindInTiff(out, file); break;
    case TMetadataContainer::Heif: FindInHeif(out, file); break;
    case TMetadataContainer::Unknown: break;
  }
  return out.Finish();
}

// Ranges that do not fit in the given bytes are dropped rather than cut.
std::vector<std::string_view> BlocksOfKind(std::string_view file, const TMetadataBlocks& found,
                                           TMetadataKind kind) {
  std::vector<std::string_view> views;
  for (const TMetadataBlock& block : found.Blocks)
    if (block.Kind == kind && Fits(file.size(), block.Range.Offset, block.Range.Size))
      views.push_back(file.substr(block.Range.Offset, block.Range.Size));
  return views;
}

// Each dataset is 0x1C, record, dataset number and a 2-byte big-endian length; with the top bit
// set, as in 0x8002, the next 2 bytes hold the length, so 0x01 0x00 gives 256.
std::vector<TIptcDataset> IptcDatasets(std::string_view iptc, bool* damaged) {
  std::vector<TIptcDataset> datasets;
  bool bad = false;
  std::size_t at = 0;
  while (at < iptc.size()) {
    // Zero padding after the last dataset ends the list without damage.
    if (iptc[at] != 0x1C) {
      // Writers pad the block with zeros; anything else is damage.
      bad = iptc.find_first_not_of('\0', at) != std::string_view::npos;
      break;
    }
    if (!Fits(iptc.size(), at, 5)) {
      bad = true;
      break;
    }
    TIptcDataset dataset;
    dataset.Record = static_cast<std::uint8_t>(iptc[at + 1]);
    dataset.Dataset = static_cast<std::uint8_t>(iptc[at + 2]);
    std::size_t length = Be16(iptc, at + 3);
    std::size_t value = at + 5;
    if (length & 0x8000) {  // extended: the next (length & 0x7FFF) bytes hold the length
      const std::size_t lengthBytes = length & 0x7FFF;
      // More than 4 length bytes would not fit the length in 32 bits, so it is treated as damage.
      if (lengthBytes > 4 || !Fits(iptc.size(), value, lengthBytes)) {
        bad = true;
        break;
      }
      length = 0;
      for (std::size_t i = 0; i < lengthBytes; ++i)
        length = (length << 8) | static_cast<std::uint8_t>(iptc[value + i]);
      value += lengthBytes;
    }
    if (!Fits(iptc.size(), value, length)) {
      bad = true;
      break;
    }
    // Value offsets are relative to iptc.
    dataset.Value = {value, length};
    datasets.push_back(dataset);
    at = value + length;
  }
  // Datasets read before any damage are returned either way.
  if (damaged) *damaged = bad;
  return datasets;
}

}  // namespace zelvora
