#pragma once
// Albums from the folder tree: every folder that holds pictures, directly or
// below, becomes an album inside its parent's; the start folder is the top
// album. An optional "album.txt" in a folder gives the album its title,
// description and cover. The tree orders albums and pictures; the names of
// the album folders in the gallery are given by the page writers' naming
// rule (WebName, WebPath).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/TakenDate.h"

namespace zelvora {

inline constexpr std::string_view kAlbumTextFileName = "album.txt";
// Deeper folders' pictures join the album at this depth: a gallery path
// must stay far below what the file system takes.
inline constexpr int kMaxAlbumDepth = 48;

// One picture as the tree needs it.
struct TAlbumPictureSource {
  std::string Path;  // full path
  TTakenDate Date;   // None when not known or not asked for
};

struct TAlbum {
  std::string SourceFolder;  // full path without a trailing separator
  std::string FolderName;    // the folder's own name as on disk; empty for the top
  std::string Title;         // UTF-8: album.txt's first line, else the folder name
  std::string Description;   // UTF-8: the rest of album.txt, without its cover line
  int Parent = -1;
  int Depth = 0;
  std::vector<int> Albums;    // sub-albums, in page order
  std::vector<int> Pictures;  // own pictures (indices of the sources), in page order
  int Cover = -1;             // the picture on the album's card; -1 when none
  int PictureCount = 0;       // own and below
  TTakenDate First, Last;     // earliest and latest known dates, own and below
  std::string WebName;        // the album's folder in its parent's; empty for the top
  std::string WebPath;        // from the gallery's start: "2024/crete/"; empty for the top
};

struct TAlbumTree {
  std::vector<TAlbum> Albums;  // [0] is the top album, parents before children
  // What was left out or overruled, one line each, for the run's summary.
  std::vector<std::string> Notes;
};

// What an album.txt says. Title and description are empty, and Damaged is
// set, for a file that is not UTF-8 text.
struct TAlbumText {
  std::string Title;
  std::string Description;
  std::string Cover;
  bool Damaged = false;
};
TAlbumText ParseAlbumText(std::string_view bytes);

// Builds the tree of the pictures below root; pictures outside root belong
// to the top album. Pictures follow sortBy (list: as given; name: by file
// name; date: as taken, ties by name); sub-albums by their first date
// (order says which end comes first; albums without a date last, by
// name), by title for name, and in the order of their first picture for
// list. Reads each album folder's album.txt.
TAlbumTree BuildAlbumTree(std::string_view root, std::span<const TAlbumPictureSource> pictures,
                          TSortBy sortBy, TSortOrder order);

// The folder whose tree the albums follow: the source folder when pictures
// lie below it, else the deepest folder that holds all pictures (a list
// gathered from several places, or an imported gallery).
std::string AlbumRootFolder(std::string_view sourceFolder,
                            std::span<const TAlbumPictureSource> pictures);

// "12 Aug 2024", "12–19 Aug 2024", "28 Jul – 3 Aug 2024",
// "28 Dec 2023 – 2 Jan 2024" from the shown dates; empty when either is
// unknown.
std::string DateRangeText(const TTakenDate& first, const TTakenDate& last);

}  // namespace zelvora
