/*
 * Carries out bulk edits of the image list inside a TUpdateBracket. BeginUpdate and EndUpdate
 * therefore pair up even when an edit leaves early through an exception.
 */
#include "app/ListEdits.h"

#include "gallery/ImageGalleryList.h"

namespace zelvora {
namespace {

constexpr int kProgressEvery = 50;

}  // namespace

// When open is false the bracket does nothing, so callers can bracket conditionally with the same
// code.
TUpdateBracket::TUpdateBracket(TImageGalleryList& list, bool open) : list_(open ? &list : nullptr) {
  if (list_) list_->BeginUpdate();
}

TUpdateBracket::~TUpdateBracket() {
  if (list_) list_->EndUpdate();
}

void RemoveRows(TImageGalleryList& list, const std::vector<int>& rows, const TEditProgress& progress) {
  if (rows.empty()) return;
  std::vector<bool> marked(static_cast<std::size_t>(list.Count()), false);
  for (int row : rows) marked[static_cast<std::size_t>(row)] = true;
  TUpdateBracket bracket(list);
  int index = 0;
  std::size_t left = rows.size();
  std::size_t at = 0;  // position in marked, which keeps the deleted lines
  // marked is indexed by original row while index walks the shrinking list, so a deletion keeps
  // index and only advances at. For example, removing rows {1,2} of 4: at 0 is kept and index
  // becomes 1; at 1 and at 2 are deleted, left reaches 0, and the loop stops.
  while (index < list.Count() && left > 0) {
    if (marked[at]) {
      list.Delete(index);
      --left;
    } else {
      ++index;
    }
    ++at;
    if (index % kProgressEvery == 0 && progress) progress();
  }
}

void RemoveAllRows(TImageGalleryList& list, const TEditProgress& progress) {
  TUpdateBracket bracket(list);
  // Deleting from the end leaves the lower indices unchanged.
  for (int i = list.Count() - 1; i >= 0; --i) {
    list.Delete(i);
    if (i % kProgressEvery == 0 && progress) progress();
  }
}

void MoveTailTo(TImageGalleryList& list, int from, int at) {
  const int count = list.Count() - from;
  if (count <= 0 || at >= from) return;
  TUpdateBracket bracket(list);
  for (int k = 0; k < count; ++k) list.Move(from + k, at + k);
}

}  // namespace zelvora
