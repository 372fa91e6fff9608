/*
 * Builds picture lists and copies of a gallery list that can be filtered, sorted or cut down to an
 * album. ListPictures pairs each image with its date and its list line. The copy functions fill a
 * fresh list through AddCopy, which records in Origin the source line of each entry it really
 * adds. CopyBack then uses Origin to write edits on the copy back to those lines.
 */
#include "gallery/AlbumLists.h"

#include <algorithm>
#include <numeric>

#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

TListPictures ListPictures(const TImageGalleryList& list, bool withDates, TDateTime now) {
  return ListPictures(list, [&](const std::string& path) {
    return withDates ? ReadTakenDate(path, now) : TTakenDate{};
  });
}

// Sources and ListIndex stay parallel: entry p of both describes the same picture, and lines that
// are not images are skipped.
TListPictures ListPictures(const TImageGalleryList& list, const TDateReader& readDate) {
  TListPictures pictures;
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* item = list.Items(i);
    if (item == nullptr || !item->IsImage()) continue;
    pictures.Sources.push_back({item->FileName, readDate(item->FileName)});
    pictures.ListIndex.push_back(i);
  }
  return pictures;
}

namespace {

// A separator is appended at the end. A file goes through AddListedFile when keepMissing is set or
// found accepts it, through AddFile when there is no found test, and is left out when found
// rejects it. Only added entries get the source item copied over them and an Origin.
void AddCopy(TListCopy& copy, const TImageGalleryItem& item, int origin, bool keepMissing = false,
             const TFileFound& found = {}) {
  TImageGalleryList& target = *copy.List;
  int added = -1;
  if (item.IsSeparator()) {
    added = target.Count();
    if (!target.InsertSeparator(added)) added = -1;
  } else if (keepMissing || (found && found(item.FileName))) {
    added = target.AddListedFile(item.FileName);
  } else if (!found) {
    added = target.AddFile(item.FileName);
  }
  if (added < 0) return;
  *target.Items(added) = item;
  copy.Origin.push_back(origin);
}

TListCopy EmptyCopy(const TImageGalleryList& list) {
  TListCopy copy;
  copy.List = std::make_unique<TImageGalleryList>();
  copy.List->RenameMask = list.RenameMask;
  // A copy keeps every entry of the list, videos included.
  copy.List->TakesVideos = true;
  return copy;
}

}  // namespace

TListCopy AlbumList(const TImageGalleryList& list, const TListPictures& pictures,
                    const TAlbum& album, bool keepMissing, const TFileFound& found) {
  TListCopy copy = EmptyCopy(list);
  copy.List->BeginUpdate();
  // album.Pictures holds indices into pictures, not list lines; ListIndex turns each one into its
  // line.
  for (int picture : album.Pictures) {
    const int origin = pictures.ListIndex[picture];
    if (const TImageGalleryItem* item = list.Items(origin))
      AddCopy(copy, *item, origin, keepMissing, found);
  }
  copy.List->EndUpdate();
  return copy;
}

TListCopy ShownCopy(const TImageGalleryList& list, int perPage,
                    const std::function<bool(int line)>& shown) {
  TListCopy copy = EmptyCopy(list);
  copy.List->BeginUpdate();
  // A non-image line is dropped only when every picture since the last one was left out and there
  // was at least one. For hidden A, hidden B, separator, shown C, separator, the first separator
  // goes and the second stays.
  bool leftOut = false, kept = false;  // of the pictures since the last separator
  for (int line = 0; line < list.Count(); ++line) {
    const TImageGalleryItem* item = list.Items(line);
    if (item->IsImage()) {
      const bool show = shown(line);
      (show ? kept : leftOut) = true;
      if (show) AddCopy(copy, *item, line);
      continue;
    }
    if (kept || !leftOut) AddCopy(copy, *item, line);
    kept = leftOut = false;
  }
  copy.List->EndUpdate();
  copy.List->NumberPictures(perPage);
  return copy;
}

void CopyBack(const TListCopy& copy, TImageGalleryList& list,
              const std::function<bool(int line)>& take) {
  for (std::size_t k = 0; k < copy.Origin.size(); ++k) {
    if (take && !take(copy.Origin[k])) continue;
    TImageGalleryItem* item = list.Items(copy.Origin[k]);
    const TImageGalleryItem* made = copy.List->Items(static_cast<int>(k));
    // Writes an edit back only when the line still holds the same kind of entry; take can limit
    // this to chosen source lines.
    if (item != nullptr && made != nullptr && item->Kind == made->Kind) *item = *made;
  }
}

TListCopy SortedCopy(const TImageGalleryList& list, TSortBy sortBy,
                     const TListPictures& pictures, bool keepMissing) {
  std::vector<const TTakenDate*> dateOf(static_cast<std::size_t>(list.Count()), nullptr);
  for (std::size_t p = 0; p < pictures.ListIndex.size(); ++p)
    if (pictures.ListIndex[p] < list.Count()) dateOf[pictures.ListIndex[p]] = &pictures.Sources[p].Date;
  auto nameOf = [&](int line) { return FileNameOf(list.Items(line)->FileName); };
  auto before = [&](int a, int b) {
    const std::string na = nameOf(a), nb = nameOf(b);
    if (sortBy == TSortBy::Date) {
      static const TTakenDate unknown;
      return TakenBefore(dateOf[a] ? *dateOf[a] : unknown, na, dateOf[b] ? *dateOf[b] : unknown,
                         nb);
    }
    if (const int c = CompareText(na, nb); c != 0) return c < 0;
    return na < nb;
  };
  std::vector<int> order(static_cast<std::size_t>(list.Count()));
  std::iota(order.begin(), order.end(), 0);
  if (sortBy != TSortBy::List) {
    for (std::size_t start = 0; start < order.size();) {
      std::size_t end = start;
      while (end < order.size() && list.IsImage(static_cast<int>(end))) ++end;
      std::stable_sort(order.begin() + start, order.begin() + end, before);
      start = end + 1;
    }
  }
  TListCopy copy = EmptyCopy(list);
  copy.List->BeginUpdate();
  for (int line : order)
    if (const TImageGalleryItem* item = list.Items(line)) AddCopy(copy, *item, line, keepMissing);
  copy.List->EndUpdate();
  return copy;
}

}  // namespace zelvora
