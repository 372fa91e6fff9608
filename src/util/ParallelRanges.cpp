#include "util/ParallelRanges.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zelvora {

namespace {

// Ranges per thread: enough that the others can take over from one that
// waits, few enough that each is still worth its call.
constexpr std::size_t kRangesPerThread = 8;

}  // namespace

void ForRangesInParallel(std::size_t count, std::size_t minimumPerThread,
                         const std::function<void(std::size_t begin, std::size_t end)>& work) {
  constexpr std::size_t kMaxThreads = 4;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads =
      std::clamp<std::size_t>(count / std::max<std::size_t>(minimumPerThread, 1), 1,
                              std::min(cores, kMaxThreads));
  if (threads == 1) {
    if (count > 0) work(0, count);
    return;
  }
  const std::size_t step = std::max<std::size_t>(count / (threads * kRangesPerThread), 1);
  std::atomic<std::size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  const auto takeRanges = [&] {
    try {
      for (std::size_t begin = next.fetch_add(step); begin < count; begin = next.fetch_add(step))
        work(begin, std::min(count, begin + step));
    } catch (...) {
      // The others stop at their next range; the caller gets the first.
      next.store(count);
      std::lock_guard<std::mutex> lock(failing);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(takeRanges);
    } catch (const std::system_error&) {
      break;  // no more threads: the others take it all
    }
  }
  takeRanges();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zelvora
