#pragma once
// Where a picture file keeps its metadata: the byte ranges of its EXIF
// (TIFF structure), XMP packets and IPTC blocks, found without decoding the
// picture. Every offset read from the file is checked against its bounds;
// a file whose structure points outside itself, loops or overlaps is
// reported as damaged, with the blocks found before the damage.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/MetadataDamage.h"
#include "util/ByteReader.h"

namespace zelvora {

// The kinds of file the locator knows.
enum class TMetadataContainer { Unknown, Jpeg, Heif, Png, Webp, Tiff };

enum class TMetadataKind {
  Exif,  // a TIFF structure ("II*\0" or "MM\0*" first): offsets inside it count from its start
  Xmp,   // an XMP packet, as UTF-8 text
  Iptc,  // IPTC-IIM datasets (0x1C record dataset length value ...)
  // One piece of a JPEG's extended XMP: a packet too large for one segment,
  // cut into pieces of up to 64 KB (kXmpPieceOffsetBefore bytes before the
  // range hold the piece's offset in the whole packet, big-endian).
  XmpPiece,
  // A PNG text chunk's data (keyword, then its text, perhaps compressed):
  // read by metadata/PngText.
  PngText,
};
inline constexpr std::size_t kXmpPieceOffsetBefore = 4;

struct TMetadataBlock {
  TMetadataKind Kind = TMetadataKind::Exif;
  TByteRange Range;
  bool operator==(const TMetadataBlock&) const = default;
};

struct TMetadataBlocks {
  TMetadataContainer Container = TMetadataContainer::Unknown;
  std::vector<TMetadataBlock> Blocks;  // in file order
  TMetadataDamage Damage = TMetadataDamage::None;
  std::string DamageNote;  // what was wrong, in English, for logs and the check
};

// Finds the metadata blocks of a file from its bytes (the whole file).
// Kinds it does not know give Unknown and no blocks.
TMetadataBlocks FindMetadataBlocks(std::string_view file);

// The metadata blocks of one kind, as views into file.
std::vector<std::string_view> BlocksOfKind(std::string_view file, const TMetadataBlocks& found,
                                           TMetadataKind kind);

// The IPTC blocks (resource 0x0404) of a run of Photoshop image resources
// ("8BIM" ...), as ranges in it; damaged when a resource runs past the end.
std::vector<TByteRange> IptcInPhotoshopResources(std::string_view resources, bool* damaged = nullptr);

// One IPTC-IIM dataset: record:dataset and where its value lies in the
// block's bytes.
struct TIptcDataset {
  int Record = 0;
  int Dataset = 0;
  TByteRange Value;
};

// The datasets of an IPTC block in order; stops (damaged = true) at the
// first one that does not fit.
std::vector<TIptcDataset> IptcDatasets(std::string_view iptc, bool* damaged = nullptr);

}  // namespace zelvora
