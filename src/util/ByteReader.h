#pragma once
// Reads numbers from an untrusted run of bytes. Every read is checked: a
// read that would leave the bytes gives 0, so a reader that forgot to ask
// Has() first gets a wrong number, never a read outside the buffer.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvora {

// A span of bytes: [Offset, Offset + Size).
struct TByteRange {
  std::size_t Offset = 0;
  std::size_t Size = 0;
  std::size_t End() const { return Offset + Size; }
  bool operator==(const TByteRange&) const = default;
};

// True when count bytes from offset lie within size bytes (no overflow).
constexpr bool Fits(std::size_t size, std::size_t offset, std::size_t count) {
  return offset <= size && count <= size - offset;
}

class TByteReader {
 public:
  explicit TByteReader(std::string_view bytes, bool bigEndian = false)
      : bytes_(bytes), bigEndian_(bigEndian) {}

  std::string_view Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }
  bool BigEndian() const { return bigEndian_; }
  bool Has(std::size_t offset, std::size_t count) const { return Fits(bytes_.size(), offset, count); }

  std::uint8_t U8(std::size_t at) const {
    return at < bytes_.size() ? static_cast<std::uint8_t>(bytes_[at]) : 0;
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(Number(at, 2)); }
  std::uint32_t U32(std::size_t at) const { return static_cast<std::uint32_t>(Number(at, 4)); }
  std::uint64_t U64(std::size_t at) const { return Number(at, 8); }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  // An unsigned number of size bytes (0 to 8) in the reader's byte order.
  std::uint64_t Number(std::size_t at, unsigned size) const {
    if (size > 8 || !Has(at, size)) return 0;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      const std::uint64_t byte = static_cast<std::uint8_t>(bytes_[at + i]);
      value = bigEndian_ ? value << 8 | byte : value | byte << (8 * i);
    }
    return value;
  }
  // The bytes in range, cut at the end of the buffer.
  std::string_view View(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() ? bytes_.substr(offset, count) : std::string_view{};
  }
  const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(bytes_.data()); }

 private:
  std::string_view bytes_;
  bool bigEndian_ = false;
};

// Big-endian numbers at a position in bytes; 0 when they do not fit.
inline std::uint32_t Be16(std::string_view bytes, std::size_t at) {
  return TByteReader(bytes, true).U16(at);
}
inline std::uint32_t Be32(std::string_view bytes, std::size_t at) {
  return TByteReader(bytes, true).U32(at);
}
inline std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  return TByteReader(bytes, false).U32(at);
}

// Reads fields one after another. Once a field runs past the end, every
// later read gives 0 and Ok() is false.
class TByteCursor {
 public:
  TByteCursor(std::string_view bytes, std::size_t at = 0, bool bigEndian = true)
      : in_(bytes, bigEndian), at_(at) {}
  std::uint64_t Read(unsigned size) {
    if (!ok_ || size > 8 || !in_.Has(at_, size)) {
      ok_ = false;
      return 0;
    }
    const std::uint64_t value = in_.Number(at_, size);
    at_ += size;
    return value;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Read(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Read(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Read(4)); }
  void Skip(std::size_t count) {
    if (!ok_ || !in_.Has(at_, count)) ok_ = false;
    else at_ += count;
  }
  // The bytes up to the next zero, which is passed; Ok() false without one.
  std::string_view CString() {
    const std::string_view bytes = in_.Bytes();
    const std::size_t zero = ok_ && at_ <= bytes.size() ? bytes.find('\0', at_) : std::string_view::npos;
    if (zero == std::string_view::npos) {
      ok_ = false;
      return {};
    }
    const std::string_view text = bytes.substr(at_, zero - at_);
    at_ = zero + 1;
    return text;
  }
  std::size_t At() const { return at_; }
  std::size_t Left() const { return at_ <= in_.Size() ? in_.Size() - at_ : 0; }
  bool Ok() const { return ok_; }

 private:
  TByteReader in_;
  std::size_t at_;
  bool ok_ = true;
};

}  // namespace zelvora
