/*
 * Pulls a file's EXIF date texts: FindMetadataBlocks locates the EXIF blocks, and WalkTiffIfds
 * walks each one while a three-slot array, indexed in kDateTags order, gathers each date and its
 * offset. The first block that yields any date gives the answer; later blocks are read only when
 * earlier ones give none.
 */
#include "metadata/DateTaken.h"

#include <array>
#include <cstdint>

#include "metadata/MetadataBlocks.h"
#include "metadata/TiffIfd.h"

namespace zelvora {

namespace {

constexpr std::uint16_t kTagDateTime = 0x0132;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTagDateTimeDigitized = 0x9004;
constexpr std::uint16_t kTagOffsetTime = 0x9010;
constexpr std::uint16_t kTagOffsetTimeOriginal = 0x9011;
constexpr std::uint16_t kTagOffsetTimeDigitized = 0x9012;
// A date is 20 bytes; more is no date.
constexpr std::size_t kMaxDateBytes = 64;

struct TDateTag {
  std::uint16_t date, offset;
  TIfdKind ifd;
};
// In the order they are trusted.
constexpr std::array<TDateTag, 3> kDateTags = {{
    {kTagDateTimeOriginal, kTagOffsetTimeOriginal, TIfdKind::Exif},
    {kTagDateTimeDigitized, kTagOffsetTimeDigitized, TIfdKind::Exif},
    {kTagDateTime, kTagOffsetTime, TIfdKind::Ifd0},
}};

// Empty unless the entry is ASCII, lies inside the block and is at most 64 bytes; an empty text
// counts as a missing date below.
std::string AsciiValue(const TIfdEntry& entry, const TIfdReader& reader) {
  if (entry.Type != kTiffAscii || !entry.ValueInBounds || entry.Value.Size > kMaxDateBytes)
    return {};
  return std::string(reader.Bytes().substr(entry.Value.Offset, entry.Value.Size));
}

}  // namespace

std::vector<TExifDateText> ReadExifDateTexts(std::string_view fileBytes) {
  const TMetadataBlocks found = FindMetadataBlocks(fileBytes);
  for (std::string_view exif : BlocksOfKind(fileBytes, found, TMetadataKind::Exif)) {
    std::array<TExifDateText, kDateTags.size()> texts;
    WalkTiffIfds(exif, [&](TIfdKind kind, const TIfdEntry& entry, const TIfdReader& reader) {
      // The offset tags live in the EXIF IFD for all three dates.
      for (std::size_t i = 0; i < kDateTags.size(); ++i) {
        // A later entry with the same tag overwrites the slot.
        if (kind == kDateTags[i].ifd && entry.Tag == kDateTags[i].date)
          texts[i].DateTime = AsciiValue(entry, reader);
        if (kind == TIfdKind::Exif && entry.Tag == kDateTags[i].offset)
          texts[i].Offset = AsciiValue(entry, reader);
      }
    });
    std::vector<TExifDateText> dates;
    // An offset text found without its date is dropped along with it.
    for (TExifDateText& text : texts)
      if (!text.DateTime.empty()) dates.push_back(std::move(text));
    if (!dates.empty()) return dates;
  }
  return {};
}

}  // namespace zelvora
