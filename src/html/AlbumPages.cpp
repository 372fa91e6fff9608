/*
 * Writes the album pages of a gallery whose pictures are organised in an album tree. It names each
 * album's web folder, builds breadcrumbs and per-album option sets, and renders an album's start
 * page in either the classic table layout or the modern list layout. Albums are indexes into
 * tree.Albums, with album 0 as the top. An album's WebPath is relative to the gallery folder, and
 * its Depth says how many "../" lead back there, so gallery-relative URLs are rewritten through
 * FromAlbum and CoverURL. NameAlbumFolders has to run before any page is built, because every link
 * is made from WebPath. The public functions catch exceptions and return empty text.
 */
#include "html/AlbumPages.h"

#include <exception>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "html/PageIndex.h"
#include "html/PageNames.h"
#include "html/ThumbTablePages.h"
#include "texts/InterfaceTexts.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// The name Claim falls back on for a sub-album's folder.
constexpr const char* kAlbumFallbackName = "album";

bool IsModern(const TGallerySet& options) { return options.PageStyle == TPageStyle::Modern; }

// The first folder of a URL path ("thumbnails/" gives "thumbnails").
std::string FirstFolderOf(const std::string& urlPath) {
  // With no slash, find gives npos and the whole path is kept; an empty path gives an empty name.
  return urlPath.substr(0, urlPath.find('/'));
}

// A relative URL of the gallery, seen from an album at depth levels.
std::string FromAlbum(int depth, const std::string& url) {
  // URLs with a scheme (any colon), absolute paths and empty ones stay as they are; otherwise
  // depth 2 turns "bg.jpg" into "../../bg.jpg".
  if (url.empty() || url.find(':') != std::string::npos || url.front() == '/') return url;
  return AlbumUpURL(depth) + url;
}

// The path is percent-encoded with the path character set before KeepRelative is applied.
std::string Encoded(const std::string& url) { return KeepRelative(URLEncode(url, URLPathChars())); }

// The link from album `from` to the start page of album `to`, an album
// above it or itself.
std::string StartPageURL(const TAlbumTree& tree, int from, int to) {
  // From an album at depth 2 to the top at depth 0 this is "../../" followed by the start page's
  // name; for the album itself it is the name alone.
  return AlbumUpURL(tree.Albums[from].Depth - tree.Albums[to].Depth) + kStartPageFileName;
}

std::string TitleOf(const TAlbumTree& tree, int album) {
  return album == 0 ? InterfaceText(TextId::AlbumsTopCrumb) : tree.Albums[album].Title;
}

// The albums from the top down to album.
std::vector<int> PathTo(const TAlbumTree& tree, int album) {
  std::vector<int> path;
  // Each step inserts at the front, so the result runs from the top down: album 5 under 2 under 0
  // gives {0, 2, 5}. The walk ends at the first negative Parent.
  for (int a = album; a >= 0; a = tree.Albums[a].Parent) path.insert(path.begin(), a);
  return path;
}

const TAlbumThumb* ThumbOf(const TAlbumThumbTable& thumbs, int picture) {
  // An out-of-range or negative cover index, or a thumbnail with no URL, means no cover is drawn.
  if (picture < 0 || picture >= static_cast<int>(thumbs.size()) || thumbs[picture].URL.empty())
    return nullptr;
  return &thumbs[picture];
}

// A cover's thumbnail from the album's own folder: covers always lie in
// the album's subtree, so its WebPath is a prefix of theirs.
std::string CoverURL(const TAlbumTree& tree, int album, const std::string& url) {
  const std::string& base = tree.Albums[album].WebPath;
  // Example: base "trips/" and URL "trips/rome/thumbnails/a.jpg" give "rome/thumbnails/a.jpg"; any
  // other URL climbs back to the gallery folder instead.
  return url.starts_with(base) ? url.substr(base.size()) : FromAlbum(tree.Albums[album].Depth, url);
}

std::string SizeAttributes(const TAlbumThumb& thumb) {
  // Without a known size no width or height is written.
  if (thumb.Width <= 0 || thumb.Height <= 0) return {};
  return " width=\"" + std::to_string(thumb.Width) + "\" height=\"" +
         std::to_string(thumb.Height) + "\"";
}

std::string DescriptionHTML(const std::string& text) {
  // Escaped first, so the inserted <br> tags survive as markup.
  return ReplaceAll(HTMLEscape(text), "\n", "<br>", true);
}

std::string ClassicCard(const TAlbumTree& tree, int album, int child,
                        const TAlbumThumbTable& thumbs, const TGallerySet& options) {
  const TAlbum& sub = tree.Albums[child];
  // The link is the child's WebPath less the parent's: "trips/" and "trips/rome/" give "rome/"
  // plus the start page's name.
  const std::string link = Encoded(sub.WebPath.substr(tree.Albums[album].WebPath.size())) +
                           kStartPageFileName;
  const std::string font = "<font face=\"" + options.HTMLPage_Font + "\">";
  std::string cell = "  <td align=\"center\" valign=\"bottom\">";
  if (const TAlbumThumb* thumb = ThumbOf(thumbs, sub.Cover))
    cell += "<a href=\"" + link + "\"><img src=\"" + Encoded(CoverURL(tree, album, thumb->URL)) +
            "\"" + SizeAttributes(*thumb) + " border=\"0\" alt=\"" + HTMLEscape(sub.Title) +
            "\"></a><br>";
  cell += font + "<b><a href=\"" + link + "\">" + HTMLEscape(sub.Title) + "</a></b></font><br>";
  // This second font tag sits inside the first, hence the two closing tags below.
  cell += font + "<font size=\"-1\">" + PictureCountText(sub.PictureCount);
  const std::string dates = DateRangeText(sub.First, sub.Last);
  if (!dates.empty()) cell += "<br>" + dates;
  cell += "</font></font></td>\r\n";
  return cell;
}

std::string ClassicCards(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs,
                         const TGallerySet& options) {
  const std::vector<int>& subs = tree.Albums[album].Albums;
  if (subs.empty()) return {};
  // Rows hold `columns` cards each: 5 sub-albums in 3 columns give a row of 3, then a row of 2.
  const std::size_t columns = static_cast<std::size_t>(ThumbTableColumns(options));
  std::string table =
      "<table align=\"center\" cellpadding=\"0\" border=\"0\" cellspacing=\"15\">\r\n";
  for (std::size_t i = 0; i < subs.size(); i += columns) {
    table += "<tr>\r\n";
    for (std::size_t k = i; k < subs.size() && k < i + columns; ++k)
      table += ClassicCard(tree, album, subs[k], thumbs, options);
    table += "</tr>\r\n";
  }
  return table + "</table>\r\n";
}

std::string ClassicAlbumPage(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs,
                             const TImageGalleryList& own, const TGallerySet& options) {
  const TAlbum& a = tree.Albums[album];
  std::string body = MakeAlbumBreadcrumbs(tree, album, options, false);
  body += MakeCustomBlock(options.CustomPageHeader, options.CustomPageHeaderAsHTMLCode,
                          options.HTMLPage_Font);
  if (album != 0)
    body += "<center><h2><font face=\"" + options.HTMLPage_Font + "\">" + HTMLEscape(a.Title) +
            "</font></h2></center>\r\n";
  if (!a.Description.empty())
    body += "<p align=\"center\"><font face=\"" + options.HTMLPage_Font + "\">" +
            DescriptionHTML(a.Description) + "</font></p>\r\n";
  body += ClassicCards(tree, album, thumbs, options);
  // The album's own pictures get a thumbnail table only when it has any. The table starts at page
  // start 0, the first page.
  if (own.ImageCount() > 0) {
    int pageStart = 0;
    body += MakeThumbTable(pageStart, own, options);
    // The page index is needed only when the pictures spill onto more than one page.
    if (own.PageCount(ThumbsPerPage(options)) > 1) {
      body += "<p align=\"center\"><font face=\"" + options.HTMLPage_Font + "\">" +
              InterfaceText(TextId::AlbumPagesLabel) + "</font></p>\r\n";
      body += MakePageIndexTable(own, options);
    }
  }
  body += MakeCustomBlock(options.CustomPageFooter, options.CustomPageFooterAsHTMLCode,
                          options.HTMLPage_Font);
  std::string title = album == 0 ? InterfaceText(TextId::GalleryTitle) : HTMLEscape(a.Title);
  // The classic page puts the custom title before the album's; the modern page puts it after.
  if (!options.CustomPageTitle.empty()) title = HTMLEscape(options.CustomPageTitle) + " - " + title;
  TGallerySet pageOptions = options;
  // The background URL is relative to the gallery folder, so it is rewritten for the album's
  // depth.
  pageOptions.HTMLPage_Background = FromAlbum(a.Depth, options.HTMLPage_Background);
  return MakePage(title, body, pageOptions);
}

// A cover in the thumbnail rows' layout, from the row thumbnails that
// cover an album row at its tallest.
std::string CoverImage(const TAlbumTree& tree, int album, const TAlbumThumb& thumb) {
  std::string img = "<img src=\"" + Encoded(CoverURL(tree, album, thumb.URL)) + "\"";
  // srcset is written only when there are row thumbnails and the height is known, because sizes
  // needs the aspect ratio.
  if (!thumb.Rows.empty() && thumb.Height > 0) {
    std::string srcset;
    for (const auto& [url, width] : thumb.Rows)
      srcset += (srcset.empty() ? "" : ", ") + Encoded(CoverURL(tree, album, url)) + " " +
                std::to_string(width) + "w";
    const double ratio = static_cast<double>(thumb.Width) / thumb.Height;
    img += " srcset=\"" + srcset + "\" sizes=\"" + RowSizes(ratio, true) + "\"";
  }
  // The title beside it names the link: the picture says nothing more.
  return img + SizeAttributes(thumb) + " alt=\"\" loading=\"lazy\" decoding=\"async\">";
}

std::string ModernCards(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs) {
  const std::vector<int>& subs = tree.Albums[album].Albums;
  if (subs.empty()) return {};
  std::string list = "<ul class=\"thumbs albums\">\r\n";
  for (int child : subs) {
    const TAlbum& sub = tree.Albums[child];
    const TAlbumThumb* thumb = ThumbOf(thumbs, sub.Cover);
    // An album without a cover still gets a row item, laid out as 4:3.
    const double ratio = thumb != nullptr && thumb->Height > 0
                             ? static_cast<double>(thumb->Width) / thumb->Height
                             : 4.0 / 3;
    list += "<li style=\"" + RowItemStyle(ratio) + "\"><a href=\"" +
            Encoded(sub.WebPath.substr(tree.Albums[album].WebPath.size())) + kStartPageFileName +
            "\">";
    if (thumb != nullptr) list += CoverImage(tree, album, *thumb);
    list += "<span class=\"title\">" + HTMLEscape(sub.Title) + "</span><span class=\"facts\">" +
            PictureCountText(sub.PictureCount);
    const std::string dates = DateRangeText(sub.First, sub.Last);
    if (!dates.empty()) list += " &middot; " + dates;
    list += "</span></a></li>\r\n";
  }
  return list + "</ul>\r\n";
}

// The home page, and links to the album's thumbnail pages when the
// pictures shown here are not all of them. homeOptions: the options with
// the home link as seen from the album's folder.
std::string ModernPageLinks(const TImageGalleryList& own, const TGallerySet& options,
                            const TGallerySet& homeOptions) {
  const std::string home = ModernHomeItem(homeOptions);
  // An album without pictures has no thumbnail pages at all.
  const int pageCount = own.ImageCount() == 0 ? 0 : own.PageCount(ThumbsPerPage(options));
  // With no home link and at most one page there is nothing to navigate to, so no nav is written.
  if (home.empty() && pageCount <= 1) return {};
  const TStringList titles = PageLinkTitles(own, options);
  std::string nav = "<nav aria-label=\"" + HTMLEscape(InterfaceText(TextId::PagesNavLabel)) +
                    "\"><ul>\r\n" + home;
  // Page links appear only for two or more pages; page 1 is marked current because the album page
  // itself shows the first page. Missing titles fall back to the page word and the number.
  for (int n = 1; n <= pageCount && pageCount > 1; ++n) {
    const std::string title = n - 1 < static_cast<int>(titles.size())
                                  ? titles[n - 1]
                                  : InterfaceText(TextId::PageWord) + " " + std::to_string(n);
    nav += "<li><a href=\"" + ModernThumbPageFileName(n, options) + "\"" +
           (n == 1 ? " aria-current=\"page\"" : "") + ">" + title + "</a></li>\r\n";
  }
  return nav + "</ul></nav>\r\n";
}

// What a search result says of an album page: its own text, else how
// many pictures from when, and the albums it holds.
std::string AlbumDescription(const TAlbumTree& tree, int album) {
  const TAlbum& a = tree.Albums[album];
  // A description the user gave replaces the generated text.
  if (!a.Description.empty()) return a.Description;
  std::string text = PictureCountText(a.PictureCount);
  const std::string dates = DateRangeText(a.First, a.Last);
  if (!dates.empty()) text += ", " + dates;
  // Sub-album titles follow a colon, then commas: "12 pictures, <dates>: Rome, Paris".
  for (std::size_t i = 0; i < a.Albums.size(); ++i)
    text += (i == 0 ? ": " : ", ") + tree.Albums[a.Albums[i]].Title;
  return text;
}

std::string ModernAlbumPage(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs,
                            const TImageGalleryList& own, const TPictureExtrasTable& ownExtras,
                            const TGallerySet& options) {
  const TAlbum& a = tree.Albums[album];
  std::string title = album == 0 ? InterfaceText(TextId::GalleryTitle) : HTMLEscape(a.Title);
  if (!options.CustomPageTitle.empty()) title += " - " + HTMLEscape(options.CustomPageTitle);
  // The top page's heading carries the whole title, custom part included; any other album's
  // heading carries its own title only.
  std::string body = "<main>\r\n<h1>" + (album == 0 ? title : HTMLEscape(a.Title)) + "</h1>\r\n";
  if (!a.Description.empty())
    body += "<p class=\"album-text\">" + DescriptionHTML(a.Description) + "</p>\r\n";
  body += ModernCards(tree, album, thumbs);
  int pageStart = 0;
  body += ModernThumbList(pageStart, own, options, ownExtras);
  // The home link is taken from AlbumPageOptions, so a relative one resolves from the album's
  // folder.
  body += ModernPageLinks(own, options, AlbumPageOptions(tree, album, options));
  body += "</main>\r\n";
  TGallerySet pageOptions = options;
  pageOptions.AlbumCrumbs = MakeAlbumBreadcrumbs(tree, album, options, false);
  pageOptions.HTMLPage_Background = FromAlbum(a.Depth, options.HTMLPage_Background);
  // The cover's largest thumbnail for shared links, from the album's folder.
  std::string image;
  // Cover URLs are gallery-relative, so the climb to the gallery folder is put in front; the last
  // row thumbnail is used when there are rows, else the plain thumbnail.
  if (const TAlbumThumb* cover = ThumbOf(thumbs, a.Cover))
    image = AlbumUpURL(a.Depth) +
            Encoded(cover->Rows.empty() ? cover->URL : cover->Rows.back().first);
  pageOptions.SiteFolder = a.WebPath;
  return ModernPageText(title, "class=\"album-page\"",
                        ModernShareTags(title, AlbumDescription(tree, album), pageOptions,
                                        {kStartPageFileName, image}),
                        body, pageOptions);
}

}  // namespace

std::vector<std::string> AlbumFolderReservedNames(const TGallerySet& options) {
  // Beside the fixed names, the first folder of the thumbnail and image URL paths is reserved in
  // lower case, so no album folder can take their place.
  std::vector<std::string> names = {"index", "pageindex", "frames", "page<N>", "image<N>"};
  for (const std::string* path : {&options.Thumb_URLPath, &options.Image_URLPath}) {
    const std::string first = FirstFolderOf(*path);
    if (!first.empty()) names.push_back(LowerCase(first));
  }
  return names;
}

void NameAlbumFolders(TAlbumTree& tree, const TGallerySet& options) {
  const std::vector<std::string> reserved = AlbumFolderReservedNames(options);
  // Parents come before their children, so a parent's WebPath is set when
  // its children are named.
  for (TAlbum& album : tree.Albums) {
    // A fresh set for each parent: siblings get distinct names that avoid the reserved ones, while
    // albums under different parents may share a name.
    TUniqueNames names(reserved);
    for (int child : album.Albums) {
      TAlbum& sub = tree.Albums[child];
      sub.WebName = names.Claim(sub.FolderName, kAlbumFallbackName);
      sub.WebPath = album.WebPath + sub.WebName + "/";
    }
  }
}

std::string AlbumUpURL(int depth) {
  std::string up;
  // Depth 0 gives an empty string, so the URL stays as it is.
  for (int i = 0; i < depth; ++i) up += "../";
  return up;
}

std::string MakeAlbumBreadcrumbs(const TAlbumTree& tree, int album, const TGallerySet& options,
                                 bool linkOwnTitle) {
  try {
    // The top album and out-of-range indexes get no breadcrumbs.
    if (album <= 0 || album >= static_cast<int>(tree.Albums.size())) return {};
    const std::vector<int> path = PathTo(tree, album);
    std::string crumbs;
    if (IsModern(options)) {
      crumbs = "<nav class=\"crumbs\" aria-label=\"" +
               HTMLEscape(InterfaceText(TextId::AlbumsNavLabel)) + "\"><ol>";
      for (int a : path) {
        const std::string title = HTMLEscape(TitleOf(tree, a));
        // The album's own entry is a link only when linkOwnTitle is set (AlbumPageOptions passes
        // true, the album page itself false); otherwise it is marked as the current page.
        if (a != album || linkOwnTitle)
          crumbs += "<li><a href=\"" + StartPageURL(tree, album, a) + "\">" + title + "</a></li>";
        else
          crumbs += "<li aria-current=\"page\">" + title + "</li>";
      }
      return crumbs + "</ol></nav>\r\n";
    }
    crumbs = "<p><font face=\"" + options.HTMLPage_Font + "\"><b>";
    for (int a : path) {
      const std::string title = HTMLEscape(TitleOf(tree, a));
      // The separator goes before every crumb but the first.
      if (a != path.front()) crumbs += " &gt; ";
      if (a != album || linkOwnTitle)
        crumbs += "<a href=\"" + StartPageURL(tree, album, a) + "\">" + title + "</a>";
      else
        crumbs += title;
    }
    return crumbs + "</b></font></p>\r\n";
  } catch (const std::exception&) {
    return {};
  }
}

TGallerySet AlbumPageOptions(const TAlbumTree& tree, int album, const TGallerySet& options) {
  TGallerySet albumOptions = options;
  // The top album, or an index out of range, keeps the options unchanged.
  if (album <= 0 || album >= static_cast<int>(tree.Albums.size())) return albumOptions;
  const TAlbum& a = tree.Albums[album];
  std::string header = MakeAlbumBreadcrumbs(tree, album, options, true);
  if (IsModern(options)) {
    albumOptions.AlbumCrumbs = header;
  } else {
    // On classic pages the crumbs go before the custom header; the custom block is already
    // rendered, so the whole header is marked as HTML code.
    albumOptions.CustomPageHeader =
        header + MakeCustomBlock(options.CustomPageHeader, options.CustomPageHeaderAsHTMLCode,
                                 options.HTMLPage_Font);
    albumOptions.CustomPageHeaderAsHTMLCode = true;
  }
  albumOptions.CustomPageTitle =
      options.CustomPageTitle.empty() ? a.Title : a.Title + " - " + options.CustomPageTitle;
  albumOptions.HTMLPage_Background = FromAlbum(a.Depth, options.HTMLPage_Background);
  // A home link relative to the gallery folder leads to the same page from
  // the album's folder; "<none>" (no link) and fragments stay as they are.
  const std::string home = Trim(options.Navig_HomeURL);
  if (!home.empty() && home.front() != '#' && LowerCase(home) != "<none>")
    albumOptions.Navig_HomeURL = FromAlbum(a.Depth, home);
  return albumOptions;
}

std::string WriteAlbumPage(const TAlbumTree& tree, int album, const TAlbumThumbTable& thumbs,
                           const TImageGalleryList& own, const TPictureExtrasTable& ownExtras,
                           const TGallerySet& options) {
  try {
    // An index out of range gives an empty page.
    if (album < 0 || album >= static_cast<int>(tree.Albums.size())) return {};
    return IsModern(options) ? ModernAlbumPage(tree, album, thumbs, own, ownExtras, options)
                             : ClassicAlbumPage(tree, album, thumbs, own, options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string PictureCountText(int count) {
  // Only a count of exactly 1 takes the singular word; 0 takes the plural.
  return std::to_string(count) + " " +
         InterfaceText(count == 1 ? TextId::PictureCountOne : TextId::PictureCountMany);
}

}  // namespace zelvora
