#pragma once
// The packets of SFTP version 3 that the pipelined upload sends and the
// answers it reads: each packet a 4-byte big-endian length, a type byte and,
// but for INIT and VERSION, a 4-byte request id that the answer repeats.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::sftp_detail {

// Longer answers than this no upload expects: taken for a broken stream.
inline constexpr std::uint32_t kMaxAnswerLength = 256 * 1024;

inline constexpr std::uint8_t kStatus = 101, kHandle = 102;
inline constexpr std::uint32_t kOk = 0, kEof = 1, kNoSuchFile = 2, kPermissionDenied = 3,
                               kFailure = 4, kNoConnection = 6, kConnectionLost = 7;

std::string InitRequest();
// Opens path for writing, made or emptied, with the mode given.
std::string OpenRequest(std::uint32_t id, std::string_view path, std::uint32_t mode);
std::string WriteRequest(std::uint32_t id, std::string_view handle, std::uint64_t offset,
                         std::string_view data);
std::string CloseRequest(std::uint32_t id, std::string_view handle);
// OpenSSH's rename that replaces the file at to in one step.
std::string PosixRenameRequest(std::uint32_t id, std::string_view from, std::string_view to);

struct TAnswer {
  std::uint8_t Type = 0;
  std::uint32_t Id = 0;       // VERSION: the server's version
  std::uint32_t Status = 0;   // STATUS
  std::string Handle;         // HANDLE
  std::string Message;        // STATUS, when the server gave one
};

// One answer's bytes after the length; nullopt when they do not make one.
std::optional<TAnswer> ParseAnswer(std::string_view body);

// The length of the packet whose first 4 bytes are given; nullopt when it
// is longer than an upload's answers are, or empty.
std::optional<std::uint32_t> AnswerLength(std::string_view lengthBytes);

}  // namespace zelvora::sftp_detail
