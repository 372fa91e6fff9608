// The byte and box readers every file-format reader shares: lengths that
// lie, boxes cut short, item locations outside the file.
#include "util/IsoBoxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace zelvora {
namespace {

std::string Be(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Box(std::string_view type, const std::string& body) {
  return Be(8 + body.size(), 4) + std::string(type) + body;
}

TEST(ByteReader, ReadsOutsideTheBytesGiveZero) {
  const TByteReader little(std::string_view("\x01\x02\x03", 3));
  const TByteReader big(std::string_view("\x01\x02\x03", 3), true);
  EXPECT_EQ(little.U16(1), 0x0302);
  EXPECT_EQ(big.U16(1), 0x0203);
  EXPECT_EQ(little.U32(0), 0u);  // one byte short
  EXPECT_EQ(little.U8(3), 0u);
  EXPECT_EQ(big.U64(std::numeric_limits<std::size_t>::max() - 2), 0u);
  EXPECT_FALSE(little.Has(std::numeric_limits<std::size_t>::max(), 2));
  TByteCursor cursor(std::string_view("\x00\x05" "ab", 4));
  EXPECT_EQ(cursor.U16(), 5);
  EXPECT_EQ(cursor.CString(), "");  // no zero left: cut short
  EXPECT_FALSE(cursor.Ok());
  EXPECT_EQ(cursor.U8(), 0);  // stays failed
}

TEST(IsoBoxes, HeadersThatLie) {
  struct TCase {
    std::string head;
    std::uint64_t space;
    bool ok;
    std::uint64_t size;
    unsigned headerSize;
  } cases[] = {
      {Be(16, 4) + "free", 16, true, 16, 8},
      {Be(0, 4) + "mdat", 40, true, 40, 8},                  // to the end
      {Be(1, 4) + "mdat" + Be(24, 8), 24, true, 24, 16},     // 64-bit size
      {Be(1, 4) + "mdat" + Be(8, 8), 24, false, 0, 0},       // smaller than its header
      {Be(1, 4) + "mdat", 24, false, 0, 0},                  // 64-bit size cut off
      {Be(7, 4) + "free", 16, false, 0, 0},
      {Be(17, 4) + "free", 16, false, 0, 0},                 // past its parent
      {Be(8, 4) + "fre", 16, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.head.size());
    const auto header = IsoBoxHeader(c.head, c.space);
    ASSERT_EQ(header.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(header->Size, c.size);
    EXPECT_EQ(header->HeaderSize, c.headerSize);
  }
  // The boxes before one that does not fit are kept.
  const std::string bytes = Box("ftyp", "avif") + Box("free", "") + Be(99, 4) + "mdat";
  std::vector<TIsoBox> boxes;
  EXPECT_FALSE(ReadBoxes(bytes, 0, bytes.size(), boxes));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Type, "free");
  EXPECT_EQ(boxes[1].End, 20u);
}

TEST(IsoBoxes, ItemLocationsStayInsideTheFile) {
  // Version 1: offset, length and base 4 bytes each, construction methods.
  const auto entry = [](std::uint32_t id, unsigned method, std::uint64_t offset, std::uint64_t length) {
    return Be(id, 2) + Be(method, 2) + Be(0, 2) + Be(0, 4) + Be(1, 2) + Be(offset, 4) + Be(length, 4);
  };
  const std::string iloc = Box("iloc", std::string("\1\0\0\0", 4) + Be(0x4440, 2) + Be(4, 2) +
                                            entry(1, 0, 0, 8) + entry(2, 0, 4, 1000) +
                                            entry(3, 0, 10, 0) + entry(4, 1, 2, 3));
  const std::string file = Box("meta", std::string(4, '\0') + iloc + Box("idat", "0123456789"));
  const TIsoMeta meta = ReadIsoMeta(file);
  ASSERT_TRUE(meta.Found && meta.Child("iloc"));
  std::vector<TIsoItemLocation> locations;
  ASSERT_TRUE(ReadItemLocations(file, *meta.Child("iloc"), meta.Child("idat"), locations));
  ASSERT_EQ(locations.size(), 4u);
  EXPECT_TRUE(locations[0].InBounds);
  EXPECT_FALSE(locations[1].InBounds);  // runs past the end
  EXPECT_EQ(locations[2].Extents.front(), (TByteRange{10, file.size() - 10}));  // 0: to the end
  ASSERT_TRUE(locations[3].InBounds);
  EXPECT_EQ(file.substr(locations[3].Extents.front().Offset, 3), "234");  // inside idat
  // Field sizes other than 0, 4 and 8 are refused.
  std::string odd = file;
  odd[odd.find("iloc") + 8] = 0x22;
  std::vector<TIsoItemLocation> none;
  EXPECT_FALSE(ReadItemLocations(odd, *ReadIsoMeta(odd).Child("iloc"), nullptr, none));
}

}  // namespace
}  // namespace zelvora
