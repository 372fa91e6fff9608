#pragma once
// The pages of a gallery of albums. Every album is a folder of the gallery
// with its own thumbnail pages and picture pages, made by the usual
// writers; its start page, index.html, is the album page written here:
// breadcrumbs up to the gallery's start, the album's title and text, a card
// for each sub-album (cover, title, picture count, dates), then the album's
// own pictures. Both page styles.
//
// Writers return the page text; the caller writes the file. None throws.

#include <string>
#include <utility>
#include <vector>

#include "gallery/AlbumTree.h"
#include "html/ModernPages.h"

namespace zelvora {

class TGallerySet;
class TImageGalleryList;

// A picture's thumbnail as the album cards show it: its URL from the
// gallery's start folder, not yet encoded, and its size.
struct TAlbumThumb {
  std::string URL;
  int Width = 0, Height = 0;
  // Modern pages: the picture's row thumbnails, lowest first, each URL (as
  // above) and width; they share the picture's proportions. Empty: the
  // cover shows URL alone.
  std::vector<std::pair<std::string, int>> Rows;
};
// By picture index of the tree's sources; a shorter table means no
// thumbnail for the rest (the card shows no picture).
using TAlbumThumbTable = std::vector<TAlbumThumb>;

// What an album's own pages write into its folder, which no sub-album
// folder may be named: the start page, the page index, frames, "page" N,
// "image" N and the first folder of the thumbnail and picture URL paths.
std::vector<std::string> AlbumFolderReservedNames(const TGallerySet& options);

// Gives every album its WebName and WebPath in page order: web-safe,
// unique in the parent's folder, clear of the reserved names; "album" for a
// name with nothing web-safe left.
void NameAlbumFolders(TAlbumTree& tree, const TGallerySet& options);

// "../" once per level: from an album's folder to the gallery's start.
std::string AlbumUpURL(int depth);

// The breadcrumbs of an album's pages: a link to each album above (the
// top one first), then the album's own title. Empty for the top album.
// pageInAlbum says whether the page lies in the album's own folder (its
// pages) or is the album's start page; both lie there, so the links are
// the same; it only decides whether the album's title links to its start.
std::string MakeAlbumBreadcrumbs(const TAlbumTree& tree, int album, const TGallerySet& options,
                                 bool linkOwnTitle);

// The options an album's own thumbnail and picture pages are written with:
// the breadcrumbs above the user's custom header (modern pages: in
// AlbumCrumbs), and the title and a background picture that still resolve
// from the album's folder.
TGallerySet AlbumPageOptions(const TAlbumTree& tree, int album, const TGallerySet& options);

// index.html of an album, with the gallery's options (not the album's own:
// the page makes its breadcrumbs and title itself). own is the album's own
// picture list as its thumbnail pages were made from (empty for an album
// of albums), and ownExtras what modern pages made of its pictures; the
// page shows the first thumbnail page's pictures.
std::string WriteAlbumPage(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs,
                           const TImageGalleryList& own, const TPictureExtrasTable& ownExtras,
                           const TGallerySet& options);

// "1 picture", "20 pictures".
std::string PictureCountText(int count);

}  // namespace zelvora
