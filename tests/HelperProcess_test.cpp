// The helper pool against helpers that answer, crash, hang or are missing.
// Small shell programs stand in for real helpers: `cat` answers every
// request with itself, since requests and answers are framed alike.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/TestSupport.h"
#include "util/HelperProcess.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;

// Each pool runs the script through /bin/sh -c; the 5s default is far above what these helpers
// need, so only a stall reaches it.
THelperPool Shell(const char* script, std::chrono::milliseconds limit = 5s) {
  return THelperPool("/bin/sh", {"-c", script}, 2, limit);
}

// crash and exit end the helper without answering; nonsense writes 18 bytes that are not a valid
// answer and stays alive, yet is expected to count as Died, not TimedOut.
TEST(HelperPool, OutcomesOfEveryKindOfHelper) {
  struct TCase {
    const char* name;
    const char* program;
    const char* script;
    THelperOutcome expected;
  } cases[] = {
      {"echo", "/bin/sh", "exec cat", THelperOutcome::Answered},
      {"crash", "/bin/sh", "kill -SEGV $$", THelperOutcome::Died},
      {"exit", "/bin/sh", "exit 0", THelperOutcome::Died},
      {"nonsense", "/bin/sh", "printf 'xxxxxxxxxxxxxxxxxx'; cat >/dev/null", THelperOutcome::Died},
      {"hang", "/bin/sh", "exec sleep 30", THelperOutcome::TimedOut},
      {"missing", "/nonexistent/helper", "", THelperOutcome::NotStarted},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 300ms limit ends the hang case; sleep 30 would otherwise pass the 5s bound checked
    // below.
    THelperPool pool(c.program, {"-c", c.script}, 1, 300ms);
    // Starting as "old" shows that Ask empties the answer on every outcome but Answered.
    std::string answer = "old";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pool.Ask("request", answer), c.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(answer, c.expected == THelperOutcome::Answered ? "request" : "");
  }
}

TEST(HelperPool, AHelperIsKeptWhileItAnswersAndReplacedWhenItDies) {
  // Each helper notes its start, answers one request and dies on the next.
  test::TempDir dir;
  const std::string starts = dir.File("starts");
  // head reads one framed request: 12 bytes for "four", an 8-byte header and its 4 bytes. The
  // reply is an 8-byte header carrying length 1, then "A". Reading one byte of the next request
  // makes the helper kill itself.
  const std::string script = "echo started >> '" + starts +
                             "'; head -c 12 >/dev/null;"
                             " printf '\\001\\000\\000\\000\\000\\000\\000\\000A';"
                             " head -c 1 >/dev/null; kill -SEGV $$";
  THelperPool pool("/bin/sh", {"-c", script}, 1, 5s);
  std::string answer;
  EXPECT_EQ(pool.Ask("four", answer), THelperOutcome::Answered);
  EXPECT_EQ(answer, "A");
  EXPECT_EQ(pool.Ask("four", answer), THelperOutcome::Died);
  EXPECT_EQ(pool.Ask("four", answer), THelperOutcome::Answered);
  // Two starts: the first helper served both of the first two requests, and one replacement
  // answered the third.
  EXPECT_EQ(test::ReadFileBytes(starts), "started\nstarted\n");
}

TEST(HelperPool, LargeRequestsAndManyThreads) {
  THelperPool pool = Shell("exec cat");
  // 8 << 20 is 8388608 bytes per request. cat echoes while the request is still being written, so
  // writing all before reading would stall.
  const std::string big(8 << 20, 'x');  // far beyond a socket's buffer
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3; ++i) {
        const std::string request = std::to_string(t) + big;
        std::string answer;
        // Each request begins with its thread number, so an answer given to the wrong thread fails
        // the match.
        if (pool.Ask(request, answer) == THelperOutcome::Answered && answer == request) ++right;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(right, 12);
}

}  // namespace
}  // namespace zelvora
