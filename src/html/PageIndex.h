#pragma once
// The page index (one link per thumbnail page) and the frameset that shows
// it beside the thumbnail pages.
//
// Writers return the page text; the caller writes the file. None throws.

#include <string>

#include "gallery/GalleryFileNames.h"
#include "util/TextUtils.h"

namespace zelvora {

class TGallerySet;
class TImageGalleryList;

// The frame names of the framed layout.
inline constexpr const char* kPageIndexFrameName = "pageindex";
inline constexpr const char* kGalleryPageFrameName = "gallerypage";

// The title of each thumbnail page's link, as PageIndex_StyleOfLinksTitles
// says, already HTML; a title met before gets " (2)", " (3)"...
TStringList PageLinkTitles(const TImageGalleryList& list, const TGallerySet& options);
// One centred column of links, a row per thumbnail page.
std::string MakePageIndexTable(const TImageGalleryList& list, const TGallerySet& options);
// The page index page: MakePage round the table.
std::string WritePageIndexPage(const TImageGalleryList& list, const TGallerySet& options);
// The frameset of index.html in the framed layout.
std::string WriteFramesetPage(const TGallerySet& options);

}  // namespace zelvora
