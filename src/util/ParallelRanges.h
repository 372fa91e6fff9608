#pragma once
// Work over many independent items (status calls over a whole gallery, say)
// split into contiguous ranges, shared out among a few threads.

#include <cstddef>
#include <functional>

namespace zelvora {

// Calls work(begin, end) over ranges that together cover [0, count) once,
// on up to four threads, the caller's among them; fewer than minimumPerThread
// items per thread are not worth a thread. The ranges are handed out in
// turn, each to the next thread that is free, so that a thread the system
// keeps waiting leaves its share to the others. work must be safe to run at
// once on distinct ranges. Where no thread can be started, the caller does
// it all. An exception work throws ends the work, and is thrown again to
// the caller once every thread has stopped.
void ForRangesInParallel(std::size_t count, std::size_t minimumPerThread,
                         const std::function<void(std::size_t begin, std::size_t end)>& work);

}  // namespace zelvora
