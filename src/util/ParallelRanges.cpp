#include "util/ParallelRanges.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace zelvora {

void ForRangesInParallel(std::size_t count, std::size_t minimumPerThread,
                         const std::function<void(std::size_t begin, std::size_t end)>& work) {
  constexpr std::size_t kMaxThreads = 4;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts =
      std::clamp<std::size_t>(count / std::max<std::size_t>(minimumPerThread, 1), 1,
                              std::min(cores, kMaxThreads));
  const std::size_t step = (count + parts - 1) / parts;
  std::vector<std::thread> helpers;
  std::size_t begin = step;  // the caller takes the first range
  for (; begin < count; begin += step) {
    const std::size_t end = std::min(count, begin + step);
    try {
      helpers.emplace_back(work, begin, end);
    } catch (const std::system_error&) {
      break;  // no more threads: the caller takes the rest below
    }
  }
  work(0, std::min(count, step));
  if (begin < count) work(begin, count);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace zelvora
