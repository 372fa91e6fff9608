// An SFTP server's answers to a pipelined upload, as hostile as it likes:
// read one after another without a crash, none longer than the bytes it came
// in, none longer than an upload's answers are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upload/SftpPackets.h"

using namespace zelvora::sftp_detail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view stream(reinterpret_cast<const char*>(data), size);
  while (stream.size() >= 4) {
    const std::optional<std::uint32_t> length = AnswerLength(stream.substr(0, 4));
    if (!length) break;
    if (*length > kMaxAnswerLength || *length == 0) std::abort();
    stream.remove_prefix(4);
    if (stream.size() < *length) break;
    const std::string_view body = stream.substr(0, *length);
    stream.remove_prefix(*length);
    const std::optional<TAnswer> answer = ParseAnswer(body);
    if (!answer) continue;
    if (answer->Handle.size() + answer->Message.size() + 5 > body.size()) std::abort();
    if (answer->Type == kHandle && answer->Handle.empty()) std::abort();
  }
  return 0;
}
