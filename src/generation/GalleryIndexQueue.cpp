// The gallery index's rows written behind the run: a run records a row in
// the time of a copy, and a thread of the index's own writes the rows in
// the order they came, a batch at a time.

#include <utility>

#include "generation/GalleryIndex.h"

namespace zelvora {

namespace {

// Rows that wake the writer: enough that waking it is cheap beside them.
constexpr std::size_t kRowsPerWake = 512;
// Rows the run may have waiting; past them it writes them itself, so that
// a writer kept off the processor cannot make the queue grow without end.
constexpr std::size_t kMostQueued = 8192;

}  // namespace

void TGalleryIndex::Queue(TRow row, std::unique_lock<std::mutex>& lock) {
  queued_.push_back(std::move(row));
  if (queued_.size() < kRowsPerWake) return;
  if (queued_.size() >= kMostQueued) {
    UseDatabase(lock);
    return;
  }
  if (writerBusy_) return;  // it looks at the queue again when done
  if (!writer_.joinable()) writer_ = std::thread(&TGalleryIndex::WriteBehind, this);
  rowsQueued_.notify_one();
}

bool TGalleryIndex::UseDatabase(std::unique_lock<std::mutex>& lock) {
  writerIdle_.wait(lock, [&] { return !writerBusy_; });
  if (!queued_.empty() && db_) {
    const bool written = WriteRows(queued_);
    queued_.clear();
    if (!written) Fail();
  }
  return db_ != nullptr;
}

bool TGalleryIndex::WriteRows(const std::vector<TRow>& rows) {
  for (const TRow& row : rows)
    if (!WriteRowNow(row)) return false;
  return true;
}

void TGalleryIndex::WriteBehind() {
  std::vector<TRow> rows;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    rowsQueued_.wait(lock, [&] { return stopWriter_ || queued_.size() >= kRowsPerWake; });
    if (stopWriter_) return;
    if (!db_) {
      queued_.clear();
      continue;
    }
    // The database is this thread's while it is busy: everyone else waits
    // for it in UseDatabase before touching it.
    rows.swap(queued_);
    writerBusy_ = true;
    lock.unlock();
    const bool written = WriteRows(rows);
    rows.clear();
    lock.lock();
    writerBusy_ = false;
    if (!written) Fail();
    writerIdle_.notify_all();
  }
}

void TGalleryIndex::StopWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopWriter_ = true;
  }
  rowsQueued_.notify_one();
  if (writer_.joinable()) writer_.join();
}

}  // namespace zelvora
