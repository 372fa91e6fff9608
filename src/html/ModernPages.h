#pragma once
// The modern page style: HTML5 pages with a viewport for phones, laptops
// and HiDPI screens, beside the classic table pages. What a modern gallery
// holds:
//
//   index.html                   the first thumbnail page (pictures first)
//   page N.html                  the other thumbnail pages, N from 2
//   pageindex.html               the list of thumbnail pages
//   <stem>.html                  one page per picture, named after it
//   zelvora.css, zelvora.js      the stylesheet and the small script, in the
//                                gallery folder (copied from the program's
//                                PageStyle/ data folder)
//   <thumbnails>/h<H>/<thumb>    thumbnails without frame or shadow, H pixels
//                                high (the row height, twice, three times)
//   <display>/<W>/<stem>.jpg     copies of the picture, W pixels wide, for
//                                the screens that need fewer pixels (and
//                                1200 on the long side for shared links)
//
// <display> is images/display/ (thumbnails/display/ when pictures keep their
// location). Writers return the page text; the caller writes the file.
// None throws.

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

// The stylesheet's row height (CSS pixels) and how far a row may stretch
// its pictures to fill the width, on screens 600 pixels wide and wider and
// on narrower ones, where two or three pictures make a row. Thumbnails are
// made at 1x, 2x and 3x the wider row's height, which covers either row at
// its tallest on screens up to 2x and 3x dense (the page script keeps its
// rows within that on denser screens).
inline constexpr int kRowHeight = 180;
inline constexpr double kRowStretch = 1.5;
inline constexpr int kPhoneRowHeight = 130;
inline constexpr double kPhoneRowStretch = 1.38;
inline constexpr int kRowThumbHeights[] = {kRowHeight, 2 * kRowHeight, 3 * kRowHeight};
// Widths of the display copies (browsers choose a source by its width).
inline constexpr int kDisplayWidths[] = {640, 1280, 1920, 2560, 3840};

struct TCopySize {
  int Width = 0, Height = 0;
  int LongSide() const { return Width > Height ? Width : Height; }
  bool operator==(const TCopySize&) const = default;
};

// What the run learnt and made of one picture beyond the list entry.
struct TPictureExtras {
  bool HasThumb2x = false;                  // the classic thumbnail at twice its size
  int DisplayWidth = 0, DisplayHeight = 0;  // the single 2048 copy; 0: none
  std::string Taken, Camera;                // from EXIF, plain text
  // The name of the picture's page without ".html"; empty: "image N".
  std::string PageStem;
  // Heights of the row thumbnails made, ascending; empty: the classic one.
  std::vector<int> RowThumbHeights;
  std::vector<TCopySize> Displays;  // display copies made, ascending
  // The photo's own words, and the rest of its one-line summary.
  std::string Title, Description, Lens, Exposure;
};
// By list index; a shorter table means no extras for the rest.
using TPictureExtrasTable = std::vector<TPictureExtras>;

// True when a published picture of this size gets the single display copy.
bool NeedsDisplayCopy(int width, int height);

// The row thumbnail heights a picture of width x height gets: those of
// kRowThumbHeights below its height, then its own height where it is lower
// than the largest; never enlarged.
std::vector<int> RowThumbHeightsFor(int width, int height);
// The width of a row thumbnail of that height.
int RowThumbWidth(int width, int height, int thumbHeight);
// The display copies of a published picture: each width of kDisplayWidths
// at most 90% of the picture's (nearer sizes save little over the picture
// itself), ascending.
std::vector<TCopySize> DisplaySizesFor(int width, int height);

// Picture page stems by list index ("" for entries that are no pictures),
// unique beside the gallery folder's other pages.
std::vector<std::string> ModernPageStems(const TImageGalleryList& list);
// The stems the gallery folder keeps for its other files.
std::vector<std::string> ModernReservedStems();
// index.html for page 1 (in an album's folder the album page, which
// holds the first thumbnails), else "page" n ".html".
std::string ModernThumbPageFileName(int n, const TGallerySet& options);
// The navigation's "Home" entry (an <li>), or nothing when the options
// name no home page.
std::string ModernHomeItem(const TGallerySet& options);
// The picture page's file name: "<stem>.html", or "image N.html" when the
// stem is unknown.
std::string ModernImagePageFileName(const TImageGalleryItem& entry, const std::string& stem);

// Relative URLs inside the gallery, not yet encoded.
std::string Thumb2xURL(const TImageGalleryItem& entry, const TGallerySet& options);
std::string RowThumbURL(const TImageGalleryItem& entry, const TGallerySet& options, int height);
std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options);
std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options,
                           const std::string& stem, int folderSize);
// The folder (relative URL, "" or ending in "/") the display copies go into.
std::string DisplayFolderURL(const TGallerySet& options);

// Thumbnail page n of pageCount; pageStart moves on as WriteThumbTablePage's.
std::string WriteModernThumbPage(int& pageStart, int n, int pageCount,
                                 const TImageGalleryList& list, const TGallerySet& options,
                                 const TPictureExtrasTable& extras);
// The page of the picture entry at list index `index`.
std::string WriteModernImagePage(int index, const TImageGalleryList& list,
                                 const TGallerySet& options, const TPictureExtrasTable& extras);
// The list of page links (never a frameset).
std::string WriteModernPageIndex(const TImageGalleryList& list, const TGallerySet& options,
                                 const TPictureExtrasTable& extras = {});

// The parts album pages are made of. A whole page around body: the head
// (viewport, stylesheet, script, the user's colours), the album's
// breadcrumbs and the custom header above, the custom footer below.
std::string ModernPageText(const std::string& title, const std::string& bodyAttributes,
                           const std::string& headExtra, const std::string& body,
                           const TGallerySet& options);
// The thumbnails of the page that starts at pageStart, as a thumbnail page
// lists them (an empty text when it holds none); pageStart moves on.
std::string ModernThumbList(int& pageStart, const TImageGalleryList& list,
                            const TGallerySet& options, const TPictureExtrasTable& extras);
// Where a page lies and what it shows, for the addresses of a gallery whose
// site address is known.
struct TSharePage {
  std::string File;   // the page's file name in options.SiteFolder
  std::string Image;  // its picture: an encoded URL from the page's folder; empty: none
};
// A page's description for search results and shared links: title is
// HTML, description plain text (cut to what search results show). With a
// site address also the page's own address (canonical and og:url), its
// picture as an absolute address (og:image) and the card a shared link
// shows; without one the page names no address of its own.
std::string ModernShareTags(const std::string& title, const std::string& description,
                            const TGallerySet& options, const TSharePage& page);
// The absolute address of url (encoded, relative to folder, which is
// from the gallery's start and not encoded) below options.SiteAddress;
// empty without a site address, and for a URL that leaves the gallery or
// names a scheme or an absolute path.
std::string SiteURL(const TGallerySet& options, const std::string& folder, std::string_view url);
// The address of a page of folder: index.html stands for the folder itself.
std::string SitePageURL(const TGallerySet& options, const std::string& folder,
                        const std::string& file);
// The picture a shared link of the entry's page shows, as an encoded URL
// from the page's folder: of the display copies and the published
// picture, the smallest at least kShareLongSide on its long side, else the
// largest; a video's poster; empty when there is none a browser shows.
inline constexpr int kShareLongSide = 1200;
std::string ShareImageURL(const TImageGalleryItem& entry, const TGallerySet& options,
                          const TPictureExtras& extras);
// What a picture is called on its page and in shared links, as plain text.
std::string ModernPictureTitle(const TImageGalleryItem& entry, const TPictureExtras& extras);
// The style of a row item of this aspect ratio: its ratio and its share
// of the row's growth.
std::string RowItemStyle(double ratio);
// The sizes attribute of a row picture of this aspect ratio: the width at
// the tallest each row may draw it, on phones and on wider screens, and no
// more than the window where a wide picture would be wider; a lazy picture
// asks for the width it is laid out at where the browser can.
std::string RowSizes(double ratio, bool lazy);

}  // namespace zelvora
