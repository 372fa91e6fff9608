#pragma once
// From the one image list to what a gallery of albums or a sorted gallery
// is made of: the pictures as the album tree takes them, a list of its own
// for each album, and the flat list put in the order SortBy asks for.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gallery/AlbumTree.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"

namespace zelvora {

// The pictures of the list (separators left out) in list order, with the
// list index of each; dates are read from the files when withDates is set.
struct TListPictures {
  std::vector<TAlbumPictureSource> Sources;
  std::vector<int> ListIndex;  // by source
};
TListPictures ListPictures(const TImageGalleryList& list, bool withDates, TDateTime now);
// The same, each date from readDate (given the picture's file name).
using TDateReader = std::function<TTakenDate(const std::string& path)>;
TListPictures ListPictures(const TImageGalleryList& list, const TDateReader& readDate);

// A list a run makes a gallery from, with the list index each line came
// from: the run may order and name the copy while the list itself stays as
// the user sees it. Entries are copies (comment and all); a picture whose
// file has gone is left out, as adding it to any list would, unless
// keepMissing asks for the list an earlier run was made of.
struct TListCopy {
  std::unique_ptr<TImageGalleryList> List;
  std::vector<int> Origin;  // by line of the copy
};
// The whole list, separators and all, each run of pictures between page
// separators sorted by name or by the date taken (pictures: the list's, as
// ListPictures read them); SortBy list keeps the list's order.
TListCopy SortedCopy(const TImageGalleryList& list, TSortBy sortBy,
                     const TListPictures& pictures, bool keepMissing = false);
// Whether a picture's file is there, as the caller already looked.
using TFileFound = std::function<bool(const std::string& path)>;
// The album's own pictures in the tree's order; found, when given, tells
// which files are there instead of a look at each.
TListCopy AlbumList(const TImageGalleryList& list, const TListPictures& pictures,
                    const TAlbum& album, bool keepMissing = false, const TFileFound& found = {});
// The list as its pages show it: only the pictures shown(line) takes,
// numbered and paged again without gaps. A page separator whose pictures
// were all left out goes with them, so that no page stands empty.
TListCopy ShownCopy(const TImageGalleryList& list, int perPage,
                    const std::function<bool(int line)>& shown);
// What a run found of the copy's pictures (names, numbers, sizes) into the
// list's own entries; only into the lines take(line) takes, when given.
void CopyBack(const TListCopy& copy, TImageGalleryList& list,
              const std::function<bool(int line)>& take = {});

}  // namespace zelvora
