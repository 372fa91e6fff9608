#pragma once
// The image list's bulk edits behind step 1's buttons: removing lines and
// placing added ones, each inside one bulk-change bracket so the view
// resets once instead of following every line.

#include <functional>
#include <vector>

namespace zelvora {

class TImageGalleryList;

// The list's bulk-change bracket, closed on every way out.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TImageGalleryList& list, bool open = true);
  ~TUpdateBracket();
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  TImageGalleryList* list_;
};

// Called every few dozen lines of a long edit, e.g. to show the count.
using TEditProgress = std::function<void()>;

// Removes the lines at rows (ascending, valid, no repeats).
void RemoveRows(TImageGalleryList& list, const std::vector<int>& rows, const TEditProgress& progress);
// Removes every line, the last first.
void RemoveAllRows(TImageGalleryList& list, const TEditProgress& progress);
// Moves the lines from row `from` to the end so that they start at row `at`
// (at <= from), keeping their order.
void MoveTailTo(TImageGalleryList& list, int from, int at);

}  // namespace zelvora
