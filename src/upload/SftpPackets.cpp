/*
 * Builds the SFTP version 3 request packets that the pipelined upload sends, and parses the
 * answers it reads back. Each builder hands Packet a lambda that appends the fields after the type
 * byte, and Packet then writes the big-endian length in front. The builders are given ids of 0,
 * and TSftpPipeline overwrites the id when it queues a packet. TReader walks an answer from the
 * front, and each read fails rather than run past the end. ParseAnswer accepts only VERSION,
 * HANDLE and STATUS answers.
 */
#include "upload/SftpPackets.h"

namespace zelvora::sftp_detail {

namespace {

constexpr std::uint8_t kInit = 1, kVersion = 2, kOpen = 3, kClose = 4, kWrite = 6,
                       kExtended = 200;
constexpr std::uint32_t kOpenWrite = 0x02, kOpenCreate = 0x08, kOpenTruncate = 0x10;
constexpr std::uint32_t kAttributePermissions = 0x04;

// Most significant byte first. For example, 0x01020304 appends the bytes 01 02 03 04.
void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The high 32 bits go first, so the whole 64-bit value stays big-endian.
void PutU64(std::string& out, std::uint64_t value) {
  PutU32(out, static_cast<std::uint32_t>(value >> 32));
  PutU32(out, static_cast<std::uint32_t>(value));
}

// SFTP's string form: a 4-byte length, then the bytes with no terminator.
void PutString(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// A packet of type whose fields fill writes after its type.
template <typename TFill>
std::string Packet(std::uint8_t type, TFill fill) {
  // Four placeholder bytes, patched once the size is known. The length counts only what follows
  // it: InitRequest makes 9 bytes (length, type, version), so it writes a length of 5.
  std::string out(4, '\0');
  out.push_back(static_cast<char>(type));
  fill(out);
  const auto length = static_cast<std::uint32_t>(out.size() - 4);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(length >> (24 - 8 * i));
  return out;
}

// Reads fields from the front of an answer; fails once past its end.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  bool U8(std::uint8_t& value) {
    if (bytes_.empty()) return false;
    value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return true;
  }
  bool U32(std::uint32_t& value) {
    if (bytes_.size() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes_[i]);
    bytes_.remove_prefix(4);
    return true;
  }
  bool String(std::string& value) {
    std::uint32_t length = 0;
    // A stated length that runs past the bytes left fails the read instead of being cut short.
    if (!U32(length) || length > bytes_.size()) return false;
    value.assign(bytes_.substr(0, length));
    bytes_.remove_prefix(length);
    return true;
  }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

}  // namespace

std::string InitRequest() {
  // Asks for version 3, the only version the answers here are parsed for.
  return Packet(kInit, [](std::string& out) { PutU32(out, 3); });
}

std::string OpenRequest(std::uint32_t id, std::string_view path, std::uint32_t mode) {
  return Packet(kOpen, [&](std::string& out) {
    PutU32(out, id);
    PutString(out, path);
    // Write, create and truncate are sent together, so an existing file is emptied and a missing
    // one is made.
    PutU32(out, kOpenWrite | kOpenCreate | kOpenTruncate);
    // Only the permissions attribute is flagged, so mode is the one attribute that follows.
    PutU32(out, kAttributePermissions);
    PutU32(out, mode);
  });
}

std::string WriteRequest(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                         std::string_view data) {
  return Packet(kWrite, [&](std::string& out) {
    PutU32(out, id);
    PutString(out, handle);
    PutU64(out, offset);
    PutString(out, data);
  });
}

std::string CloseRequest(std::uint32_t id, std::string_view handle) {
  return Packet(kClose, [&](std::string& out) {
    PutU32(out, id);
    PutString(out, handle);
  });
}

std::string PosixRenameRequest(std::uint32_t id, std::string_view from, std::string_view to) {
  return Packet(kExtended, [&](std::string& out) {
    PutU32(out, id);
    PutString(out, "posix-rename@openssh.com");
    PutString(out, from);
    PutString(out, to);
  });
}

std::optional<std::uint32_t> AnswerLength(std::string_view lengthBytes) {
  std::uint32_t length = 0;
  if (TReader reader(lengthBytes); !reader.U32(length)) return std::nullopt;
  // Zero is rejected because every answer holds at least its type byte. A length above
  // kMaxAnswerLength is treated as a broken stream, so it is never allocated.
  if (length == 0 || length > kMaxAnswerLength) return std::nullopt;
  return length;
}

std::optional<TAnswer> ParseAnswer(std::string_view body) {
  TReader reader(body);
  TAnswer answer;
  // For VERSION, the 4 bytes after the type are the server's version, read into Id.
  if (!reader.U8(answer.Type) || !reader.U32(answer.Id)) return std::nullopt;
  switch (answer.Type) {
    case kVersion:  // extensions follow; the upload needs none of them
      return answer;
    case kHandle:
      // An empty handle could name no file for the writes and the close, so it counts as
      // malformed.
      if (!reader.String(answer.Handle) || answer.Handle.empty()) return std::nullopt;
      return answer;
    case kStatus:
      if (!reader.U32(answer.Status)) return std::nullopt;
      // Servers of version 3 before it may leave out the message and its language.
      if (!reader.AtEnd() && !reader.String(answer.Message)) return std::nullopt;
      return answer;
    // The requests built here lead to no other answer type, so any other type is rejected.
    default:
      return std::nullopt;
  }
}

}  // namespace zelvora::sftp_detail
