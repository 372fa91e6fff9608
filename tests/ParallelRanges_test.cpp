/*
 * Tests ForRangesInParallel, which splits a count of items into begin-end ranges, guided by a
 * minimum per range, and runs the work on them across threads. One test counts how often each item
 * is visited. The other checks that an exception thrown in the work reaches the caller only once
 * no work is still running.
 */
#include "util/ParallelRanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace zelvora {
namespace {

// Every item is worked on exactly once, however the items split.
TEST(ParallelRanges, CoverEveryItemOnce) {
  struct TCase {
    std::size_t Count, Minimum;
  };
  // The cases cover no items, fewer items than the minimum, counts that do not divide evenly, and
  // a minimum of zero.
  for (const TCase c : {TCase{0, 10}, TCase{1, 10}, TCase{9, 10}, TCase{10, 1}, TCase{1001, 100},
                        TCase{4099, 1}, TCase{5, 0}}) {
    SCOPED_TRACE(std::to_string(c.Count) + " items, " + std::to_string(c.Minimum) + " each");
    // Atomic counters, because ranges run at the same time; each must end at exactly 1.
    std::vector<std::atomic<int>> seen(c.Count);
    ForRangesInParallel(c.Count, c.Minimum, [&](std::size_t begin, std::size_t end) {
      ASSERT_LE(begin, end);
      ASSERT_LE(end, c.Count);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < c.Count; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
  }
}

// What work throws on any thread reaches the caller, after every thread
// has stopped.
TEST(ParallelRanges, FailureReachesTheCaller) {
  std::atomic<int> running{0};
  struct TRunning {
    std::atomic<int>& count;
    explicit TRunning(std::atomic<int>& c) : count(c) { ++count; }
    ~TRunning() { --count; }
  };
  EXPECT_THROW(ForRangesInParallel(4000, 1,
                                   [&](std::size_t begin, std::size_t) {
                                     const TRunning one(running);
                                     if (begin >= 2000) throw std::runtime_error("failed");
                                   }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace zelvora
