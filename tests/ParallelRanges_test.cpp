#include "util/ParallelRanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace zelvora {
namespace {

// Every item is worked on exactly once, however the items split.
TEST(ParallelRanges, CoverEveryItemOnce) {
  struct TCase {
    std::size_t Count, Minimum;
  };
  for (const TCase c : {TCase{0, 10}, TCase{1, 10}, TCase{9, 10}, TCase{10, 1}, TCase{1001, 100},
                        TCase{4099, 1}, TCase{5, 0}}) {
    SCOPED_TRACE(std::to_string(c.Count) + " items, " + std::to_string(c.Minimum) + " each");
    std::vector<std::atomic<int>> seen(c.Count);
    ForRangesInParallel(c.Count, c.Minimum, [&](std::size_t begin, std::size_t end) {
      ASSERT_LE(begin, end);
      ASSERT_LE(end, c.Count);
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < c.Count; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
  }
}

}  // namespace
}  // namespace zelvora
