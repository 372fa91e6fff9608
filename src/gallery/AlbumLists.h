#pragma once
// From the one image list to what a gallery of albums or a sorted gallery
// is made of: the pictures as the album tree takes them, a list of its own
// for each album, and the flat list put in the order SortBy asks for.

#include <memory>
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

// A list of the album's own pictures in the tree's order, each entry a copy
// of the list's (comment and all). A picture whose file has gone is left
// out, as adding it to any list would.
std::unique_ptr<TImageGalleryList> AlbumList(const TImageGalleryList& list,
                                             const TListPictures& pictures, const TAlbum& album);

// Sorts each run of pictures between page separators by name or by the
// date taken (dates by list index, as ListPictures read them); the
// separators stay where they are. SortBy list leaves the list as it is.
void SortPictures(TImageGalleryList& list, TSortBy sortBy, const TListPictures& pictures);

}  // namespace zelvora
