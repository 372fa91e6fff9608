// The answers the pipelined SFTP upload reads: what a server may send, and
// what breaks the stream.

#include "upload/SftpPackets.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvora::sftp_detail {
namespace {

// Packs small integers, one char each, so a test can spell a packet out byte by byte.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int value : values) out.push_back(static_cast<char>(value));
  return out;
}

TEST(SftpPackets, AnswersAreReadOrRefused) {
  // A four-byte big-endian request id of 7, which every answer that is read must carry.
  const std::string id7 = Bytes({0, 0, 0, 7});
  struct TCase {
    const char* what;
    std::string body;
    bool read;
    std::uint32_t status;
    std::string handle, message;
  } cases[] = {
      {"handle", Bytes({kHandle}) + id7 + Bytes({0, 0, 0, 2}) + "h1", true, 0, "h1", ""},
      {"status with message", Bytes({kStatus}) + id7 + Bytes({0, 0, 0, 4, 0, 0, 0, 4}) + "full" +
           Bytes({0, 0, 0, 0}), true, kFailure, "", "full"},
      {"status of an older server, no message", Bytes({kStatus}) + id7 + Bytes({0, 0, 0, 3}),
       true, kPermissionDenied, "", ""},
      {"empty handle", Bytes({kHandle}) + id7 + Bytes({0, 0, 0, 0}), false, 0, "", ""},
      {"handle longer than the answer", Bytes({kHandle}) + id7 + Bytes({0, 0, 0, 9}) + "h1",
       false, 0, "", ""},
      {"status cut short", Bytes({kStatus}) + id7 + Bytes({0, 0}), false, 0, "", ""},
      {"a type no upload asks for", Bytes({104}) + id7, false, 0, "", ""},
  };
  // Answers that are refused give no value and are skipped. For each answer that is read, the id,
  // status, handle and message are compared. A handle answer reports status 0.
  for (const TCase& c : cases) {
    const std::optional<TAnswer> answer = ParseAnswer(c.body);
    ASSERT_EQ(answer.has_value(), c.read) << c.what;
    if (!answer) continue;
    EXPECT_EQ(answer->Id, 7u) << c.what;
    EXPECT_EQ(answer->Status, c.status) << c.what;
    EXPECT_EQ(answer->Handle, c.handle) << c.what;
    EXPECT_EQ(answer->Message, c.message) << c.what;
  }
  // A length past what an upload's answers take is a broken stream.
  EXPECT_EQ(AnswerLength(Bytes({0, 0, 1, 0})), 256u);
  EXPECT_FALSE(AnswerLength(Bytes({0, 0x10, 0, 0})));
  EXPECT_FALSE(AnswerLength(Bytes({0, 0, 0, 0})));
}

}  // namespace
}  // namespace zelvora::sftp_detail
