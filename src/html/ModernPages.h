#pragma once
// The modern page style: HTML5 pages with a viewport for phones, laptops
// and HiDPI screens, beside the classic table pages and with the same file
// names (index.html, "page" N ".html", "image" N ".html"). What they add to
// a gallery:
//
//   zelvora.css, zelvora.js      the stylesheet and the small script, in the
//                                gallery folder (copied from the program's
//                                PageStyle/ data folder)
//   <thumbnails>/2x/<thumb>      each thumbnail made again at twice the size
//   <images>/display/image N.jpg a copy of a picture larger than screens
//                                need, long side 2048 (in the thumbnail
//                                folder when pictures keep their location)
//
// Writers return the page text; the caller writes the file. None throws.

#include <string>
#include <vector>

namespace zelvora {

class TGallerySet;
struct TImageGalleryItem;
class TImageGalleryList;

inline constexpr const char* kModernStyleSheetName = "zelvora.css";
inline constexpr const char* kModernScriptName = "zelvora.js";
// The data folder beside the program that holds both.
inline constexpr const char* kPageStyleDataFolder = "PageStyle";
inline constexpr const char* kThumb2xFolderName = "2x";
inline constexpr const char* kDisplayFolderName = "display";
inline constexpr int kDisplayLongSide = 2048;

// What the run learnt of one picture beyond the list entry.
struct TPictureExtras {
  bool HasThumb2x = false;
  int DisplayWidth = 0, DisplayHeight = 0;  // 0: no display copy
  std::string Taken, Camera;                // from EXIF, plain text
};
// By list index; a shorter table means no extras for the rest.
using TPictureExtrasTable = std::vector<TPictureExtras>;

// True when a published picture of this size gets a display copy.
bool NeedsDisplayCopy(int width, int height);

// Relative URLs inside the gallery, not yet encoded.
std::string Thumb2xURL(const TImageGalleryItem& entry, const TGallerySet& options);
std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options);
// The folder (relative URL, "" or ending in "/") the display copies go into.
std::string DisplayFolderURL(const TGallerySet& options);

// Thumbnail page n of pageCount; pageStart moves on as WriteThumbTablePage's.
std::string WriteModernThumbPage(int& pageStart, int n, int pageCount,
                                 const TImageGalleryList& list, const TGallerySet& options,
                                 const TPictureExtrasTable& extras);
// The page of the picture entry at list index `index`.
std::string WriteModernImagePage(int index, const TImageGalleryList& list,
                                 const TGallerySet& options, const TPictureExtrasTable& extras);
// index.html: the list of page links (never a frameset).
std::string WriteModernPageIndex(const TImageGalleryList& list, const TGallerySet& options);

}  // namespace zelvora
