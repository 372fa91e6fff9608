#include "gallery/AlbumLists.h"

#include <algorithm>
#include <numeric>

#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

TListPictures ListPictures(const TImageGalleryList& list, bool withDates, TDateTime now) {
  TListPictures pictures;
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* item = list.Items(i);
    if (item == nullptr || !item->IsImage()) continue;
    pictures.Sources.push_back(
        {item->FileName, withDates ? ReadTakenDate(item->FileName, now) : TTakenDate{}});
    pictures.ListIndex.push_back(i);
  }
  return pictures;
}

std::unique_ptr<TImageGalleryList> AlbumList(const TImageGalleryList& list,
                                             const TListPictures& pictures, const TAlbum& album) {
  auto own = std::make_unique<TImageGalleryList>();
  own->RenameMask = list.RenameMask;
  own->BeginUpdate();
  for (int picture : album.Pictures) {
    const TImageGalleryItem* item = list.Items(pictures.ListIndex[picture]);
    if (item == nullptr) continue;
    const int added = own->AddFile(item->FileName);
    if (added >= 0) *own->Items(added) = *item;
  }
  own->EndUpdate();
  return own;
}

void SortPictures(TImageGalleryList& list, TSortBy sortBy, const TListPictures& pictures) {
  if (sortBy == TSortBy::List) return;
  std::vector<const TTakenDate*> dateOf(list.Count(), nullptr);
  for (std::size_t p = 0; p < pictures.ListIndex.size(); ++p)
    if (pictures.ListIndex[p] < list.Count()) dateOf[pictures.ListIndex[p]] = &pictures.Sources[p].Date;
  auto nameOf = [&](int line) { return FileNameOf(list.Items(line)->FileName); };
  auto before = [&](int a, int b) {
    const std::string na = nameOf(a), nb = nameOf(b);
    if (sortBy == TSortBy::Date) {
      static const TTakenDate unknown;
      const TTakenDate& da = dateOf[a] ? *dateOf[a] : unknown;
      const TTakenDate& db = dateOf[b] ? *dateOf[b] : unknown;
      return TakenBefore(da, na, db, nb);
    }
    if (const int c = CompareText(na, nb); c != 0) return c < 0;
    return na < nb;
  };
  // The new order of every line: each run between separators sorted.
  std::vector<int> order(list.Count());
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start;
    while (end < order.size() && list.IsImage(static_cast<int>(end))) ++end;
    std::stable_sort(order.begin() + start, order.begin() + end, before);
    start = end + 1;
  }
  // Moves the lines into that order, front to back.
  list.BeginUpdate();
  std::vector<int> at(order.size());  // where line `order[k]` now stands
  std::vector<int> lineAt(order.size());
  std::iota(at.begin(), at.end(), 0);
  std::iota(lineAt.begin(), lineAt.end(), 0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int from = at[order[k]];
    if (from == static_cast<int>(k)) continue;
    list.Exchange(static_cast<int>(k), from);
    const int displaced = lineAt[k];
    std::swap(lineAt[k], lineAt[from]);
    at[order[k]] = static_cast<int>(k);
    at[displaced] = from;
  }
  list.EndUpdate();
}

}  // namespace zelvora
