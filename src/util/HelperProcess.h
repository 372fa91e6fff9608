#pragma once
// Work that may crash inside a library runs in a helper program, so that
// the crash ends the helper and not the caller. A helper answers requests
// one at a time over a socket on its standard input; each request and each
// answer is a length-prefixed message. A helper that dies, answers late or
// answers nonsense is ended and a fresh one is started for the next
// request. The helpers are started with posix_spawn (no fork of a threaded
// process) and end when their caller closes the socket or dies.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

enum class THelperOutcome {
  Answered,
  Died,        // the helper ended before it answered (a crash, its memory limit)
  TimedOut,    // no answer within the time given: the helper was ended
  NotStarted,  // no helper program, or it could not be started
};

// Up to `size` helpers of one program, started when first needed and kept
// for later requests; safe to use from several threads (a request waits
// while every helper is busy).
class THelperPool {
 public:
  THelperPool(std::string program, std::vector<std::string> arguments, int size,
              std::chrono::milliseconds timeLimit);
  ~THelperPool();  // ends every helper
  THelperPool(const THelperPool&) = delete;
  THelperPool& operator=(const THelperPool&) = delete;

  THelperOutcome Ask(std::string_view request, std::string& answer);

 private:
  struct THelper;
  std::unique_ptr<THelper> Take();
  void Give(std::unique_ptr<THelper> helper);

  std::string program_;
  std::vector<std::string> arguments_;
  int size_;
  std::chrono::milliseconds timeLimit_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<THelper>> idle_;
  int out_ = 0;  // helpers lent to a request
};

// The helper's side: answers the requests that arrive on in with handler,
// on out, until the caller closes the socket. Returns the helper's exit code.
int ServeHelperRequests(int in, int out,
                        const std::function<std::string(std::string_view)>& handler);

// Limits the helper's own address space (no limit under AddressSanitizer,
// which reserves far more than it uses).
void LimitHelperMemory(std::size_t bytes);

}  // namespace zelvora
