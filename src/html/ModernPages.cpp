#include "html/ModernPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "html/PageIndex.h"
#include "html/PageNames.h"
#include "html/VideoMarkup.h"
#include "imaging/Colors.h"
#include "imaging/ImageKind.h"
#include "texts/InterfaceTexts.h"
#include "util/DateFormat.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"
#include "video/VideoProbe.h"

namespace zelvora {

namespace {

// Thumbnails shown at once, without lazy loading: about the first rows of
// a laptop screen.
constexpr int kEagerThumbs = 12;
// A phone's first row: the pictures that come before all others.
constexpr int kFirstRowThumbs = 3;
// The play mark and length over a video's thumbnail: in the pages
// themselves, so that a gallery without videos keeps its stylesheet.
constexpr const char* kVideoBadgeStyle =
    "position:absolute;right:0.3rem;bottom:0.3rem;padding:0.1rem 0.35rem;border-radius:3px;"
    "background:rgba(0,0,0,0.65);color:#fff;font-size:min(0.8rem,17cqi);line-height:1.2;"
    "white-space:nowrap;max-width:calc(100% - 0.6rem);overflow:hidden";
constexpr int kThumbCommentLength = 150;
// Search results show about this many characters of a description.
constexpr std::size_t kDescriptionLength = 155;

const TPictureExtras& ExtrasAt(const TPictureExtrasTable& extras, int index) {
  static const TPictureExtras none;
  return index >= 0 && index < static_cast<int>(extras.size()) ? extras[index] : none;
}

const TImageGalleryItem* PictureAt(int index, const TImageGalleryList& list) {
  const TImageGalleryItem* entry = list.Items(index);
  return entry != nullptr && entry->IsImage() ? entry : nullptr;
}

// An encoded gallery URL; with quotes and backslashes escaped it is also
// safe inside a CSS url("...").
std::string EncodedURL(const std::string& url) {
  return KeepRelative(URLEncode(url, URLPathChars()));
}

std::string Attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

// Font names only: the option's text goes into a style block.
std::string CssFontList(std::string_view font) {
  std::string list;
  for (char c : font)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '-' ||
        c == '\'' || static_cast<unsigned char>(c) >= 0x80)
      list += c;
  return Trim(list);
}

std::string LanguageCode() {
  std::string code;
  for (char c : InterfaceText(TextId::PageLanguageCode))
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '-') code += c;
  return code.empty() ? "en" : code;
}

// The user's colours, font and background picture over the stylesheet's.
std::string UserStyle(const TGallerySet& options) {
  std::string rules;
  const auto colour = [&](const char* name, TColor value) {
    if (!IsDefaultColor(value))
      rules += std::string(name) + ":" + ColorToHTML(ColorRGB(value)) + ";";
  };
  colour("--bg", options.HTMLPage_BGColor);
  colour("--fg", options.HTMLPage_TextColor);
  colour("--link", options.HTMLPage_LinkColor);
  colour("--visited", options.HTMLPage_VisitedLinkColor);
  colour("--active", options.HTMLPage_ActiveLinkColor);
  const std::string font = CssFontList(options.HTMLPage_Font);
  if (!font.empty()) rules += "--font:" + font + ";";
  // The chosen colours and background are the light scheme's; the dark
  // scheme is the stylesheet's own.
  std::string style = ":root{" + rules + "}";
  if (!IsBlank(options.HTMLPage_Background))
    style += "body{background-image:url(\"" + EncodedURL(options.HTMLPage_Background) + "\")}";
  return "@media (prefers-color-scheme: light){" + style + "}";
}

// A custom header or footer: HTML as it stands, text escaped.
std::string CustomBlock(const std::string& text, bool asHTML) {
  if (text.empty()) return {};
  if (asHTML) return "<div class=\"custom\">" + text + "</div>";
  return "<div class=\"custom\">" + ReplaceAll(HTMLEscape(text), "\r\n", "<br>", true) + "</div>";
}

std::string PageTitle(std::string title, const TGallerySet& options) {
  if (!options.CustomPageTitle.empty()) title += " - " + HTMLEscape(options.CustomPageTitle);
  return title;
}

// The whole page: head with viewport, stylesheet and script; body with the
// custom header above and footer below.
std::string ModernPage(const std::string& title, const std::string& bodyAttributes,
                       const std::string& headExtra, const std::string& body,
                       const TGallerySet& options) {
  std::string page = "<!DOCTYPE html>\r\n<html lang=\"" + LanguageCode() + "\">\r\n<head>\r\n";
  page += "<meta charset=\"utf-8\">\r\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
  page += "<meta name=\"color-scheme\" content=\"light dark\">\r\n";
  page += "<title>" + ToUtf8(title) + "</title>\r\n";
  page += GeneratorLine() + "\r\n";
  // No icon of its own: browsers must not ask the server for one.
  page += "<link rel=\"icon\" href=\"data:,\">\r\n";
  page += "<link rel=\"stylesheet\" href=\"" + std::string(kModernStyleSheetName) + "\">\r\n";
  page += "<style>" + ToUtf8(UserStyle(options)) + "</style>\r\n";
  page += ToUtf8(headExtra);
  page += "<script src=\"" + std::string(kModernScriptName) + "\" defer></script>\r\n";
  page += "</head>\r\n<body " + bodyAttributes + ">\r\n";
  const std::string header = options.AlbumCrumbs +
      CustomBlock(options.CustomPageHeader, options.CustomPageHeaderAsHTMLCode);
  if (!header.empty()) page += "<header>" + ToUtf8(header) + "</header>\r\n";
  page += ToUtf8(body);
  const std::string footer =
      CustomBlock(options.CustomPageFooter, options.CustomPageFooterAsHTMLCode);
  if (!footer.empty()) page += "<footer>" + ToUtf8(footer) + "</footer>\r\n";
  page += "</body>\r\n</html>\r\n";
  return page;
}

std::string PrevText() {
  return "<span aria-hidden=\"true\">&#8249;</span> " + InterfaceText(TextId::PrevWord);
}
std::string NextText() {
  return InterfaceText(TextId::NextWord) + " <span aria-hidden=\"true\">&#8250;</span>";
}

std::string ListItem(const std::string& link) { return "<li>" + link + "</li>\r\n"; }

std::string HomeItem(const TGallerySet& options) {
  const std::string home = Trim(options.Navig_HomeURL);
  if (home.empty() || LowerCase(home) == "<none>") return {};
  return "<li class=\"home\"><a href=\"" + URLEncode(home, URLAddressChars()) + "\">" +
         InterfaceText(TextId::HomeWord) + "</a></li>\r\n";
}

// Home, Prev, every page by number, Next, and the page index when there
// are several pages. `label` names the landmark; the top and bottom bars
// need different names.
std::string ThumbNav(int n, int pageCount, const std::string& label, const TGallerySet& options) {
  std::string nav = "<nav aria-label=\"" + HTMLEscape(label) + "\"><ul>\r\n" + HomeItem(options);
  if (n > 1)
    nav += ListItem("<a rel=\"prev\" href=\"" + ModernThumbPageFileName(n - 1, options) + "\">" +
                    PrevText() + "</a>");
  for (int page = 1; page <= pageCount && pageCount > 1; ++page) {
    nav += ListItem("<a href=\"" + ModernThumbPageFileName(page, options) + "\"" +
                    (page == n ? " aria-current=\"page\"" : "") + ">" + std::to_string(page) +
                    "</a>");
  }
  if (n < pageCount)
    nav += ListItem("<a rel=\"next\" href=\"" + ModernThumbPageFileName(n + 1, options) + "\">" +
                    NextText() + "</a>");
  if (pageCount > 1)
    nav += ListItem("<a href=\"" + std::string(kPageIndexFileName) + "\">" +
                    InterfaceText(TextId::PageIndexLink) + "</a>");
  return nav + "</ul></nav>\r\n";
}

// Line breaks and runs of blanks as one blank each.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
    if (!blank)
      line += c;
    else if (!line.empty() && line.back() != ' ')
      line += ' ';
  }
  return Trim(line);
}

// What a picture is called on its page and in its alt text, not escaped:
// the comment, else the photo's own title or description, else its name.
std::string PictureTitle(const TImageGalleryItem& entry, const TPictureExtras& x) {
  for (const std::string* text : {&entry.Comment, &x.Title, &x.Description}) {
    const std::string line = OneLine(*text);
    if (!line.empty()) return line;
  }
  return PictureDisplayName(entry);
}

std::string AltText(const TImageGalleryItem& entry, const TPictureExtras& x) {
  return HTMLEscape(PictureTitle(entry, x));
}

// At most `length` characters of a one-line text, "..." where it was cut.
std::string Shortened(const std::string& text, std::size_t length) {
  return Utf8Length(text) > length ? Utf8Left(text, length) + "..." : text;
}

// The description flags of step 3 as caption lines.
std::string ThumbCaption(const TImageGalleryItem& entry, const TGallerySet& options) {
  const TDescriptionOptions& d = options.Thumb_Description;
  if (!d.ShowDescription) return {};
  TStringList lines;
  if (d.Has(Show_ImageComment) && !IsBlank(entry.Comment))
    lines.push_back("<b>" + HTMLEscape(OneLine(Shortened(entry.Comment, kThumbCommentLength))) +
                    "</b>");
  if (d.Has(Show_ImageName)) {
    const std::string name =
        d.HideFileNameExtension ? BaseNameOf(entry.ImageName) : FileNameOf(entry.ImageName);
    lines.push_back(InterfaceText(TextId::NameLabel) + " " + HTMLEscape(URLDecode(name)));
  }
  // A narrow card on a phone breaks the line at a blank, never inside a number.
  if (d.Has(Show_ImageSides))
    lines.push_back(std::to_string(entry.ImageWidth) + "&nbsp;x " +
                    std::to_string(entry.ImageHeight) + " " + InterfaceText(TextId::PixelsWord));
  if (d.Has(Show_FileSize))
    lines.push_back(InterfaceText(TextId::SizeLabel) + " " + FileSizeText(entry.FileSize));
  if (d.Has(Show_FileTime))
    lines.push_back(InterfaceText(TextId::DateLabel) + " " +
                    HTMLEscape(FormatDateTime(DateDisplayFormat(), entry.FileDate)) + " " +
                    HTMLEscape(FormatDateTime(TimeDisplayFormat(), entry.FileDate)));
  if (lines.empty()) return {};
  std::string caption = "<p>";
  for (std::size_t i = 0; i < lines.size(); ++i) caption += (i ? "<br>" : "") + lines[i];
  return caption + "</p>";
}

std::string Number(double value) {
  std::string text = std::to_string(std::lround(value * 10000) / 10000.0);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string PageStemOf(const TImageGalleryItem& entry, const TPictureExtras& x) {
  return x.PageStem.empty() ? ImagePageStem(entry.Number) : x.PageStem;
}

// Where the picture's page leads back to: its thumbnail on its page.
std::string ThumbAnchor(const TImageGalleryItem& entry, const TPictureExtras& x) {
  return "p-" + PageStemOf(entry, x);
}

std::string ModernPictureLink(const TImageGalleryItem& entry, const TGallerySet& options,
                              const TPictureExtras& x) {
  const std::string link = PictureLink(entry, options);
  return link == ImagePageFileName(entry) ? ModernImagePageFileName(entry, x.PageStem) : link;
}

// One thumbnail. The stylesheet sizes it from its aspect ratio (--r) at the
// row height, and lets a row grow its pictures alike until it is full; the
// sources and sizes follow the same rule, so the browser fetches enough
// pixels for the row on any screen and no more.
std::string ThumbItem(int listIndex, int shown, const TImageGalleryItem& entry,
                      const TGallerySet& options, const TPictureExtrasTable& extras) {
  const TPictureExtras& x = ExtrasAt(extras, listIndex);
  const int w = std::max(entry.ThumbWidth, 1);
  const int h = std::max(entry.ThumbHeight, 1);
  const bool rows = !x.RowThumbHeights.empty() && entry.ImageWidth > 0 && entry.ImageHeight > 0;
  const double ratio = rows ? static_cast<double>(entry.ImageWidth) / entry.ImageHeight
                            : static_cast<double>(w) / h;

  const std::string mask = Trim(options.Thumb_LinkMask);
  const std::string link =
      mask.empty() ? URLEncode(ModernPictureLink(entry, options, x), URLPathChars())
                   : URLEncode(ExpandLinkMask(mask, NameMaskParamsOf(entry, listIndex + 1)),
                               URLAddressChars());
  std::string img;
  if (rows) {
    const int first = x.RowThumbHeights.front();
    const int firstWidth = RowThumbWidth(entry.ImageWidth, entry.ImageHeight, first);
    std::string srcset;
    for (int height : x.RowThumbHeights) {
      srcset += (srcset.empty() ? "" : ", ") + EncodedURL(RowThumbURL(entry, options, height)) +
                " " + std::to_string(RowThumbWidth(entry.ImageWidth, entry.ImageHeight, height)) +
                "w";
    }
    img = "<img src=\"" + EncodedURL(RowThumbURL(entry, options, first)) + "\"" +
          Attr("srcset", srcset) +
          Attr("sizes", RowSizes(ratio, shown >= kEagerThumbs)) +
          Attr("width", std::to_string(firstWidth)) + Attr("height", std::to_string(first));
  } else {
    const std::string src =
        KeepRelative(URLEncode(options.Thumb_URLPath + entry.ThumbName, URLPathChars()));
    img = "<img src=\"" + src + "\"";
    if (x.HasThumb2x)
      img += " srcset=\"" + src + " 1x, " + EncodedURL(Thumb2xURL(entry, options)) + " 2x\"";
    img += Attr("width", std::to_string(w)) + Attr("height", std::to_string(h));
  }
  img += Attr("alt", AltText(entry, x));
  if (shown >= kEagerThumbs) img += " loading=\"lazy\"";
  // The largest picture of the first screen is one of the first row's.
  if (shown < kFirstRowThumbs) img += " fetchpriority=\"high\"";
  img += " decoding=\"async\">";
  // A video's thumbnail carries a play mark and its length in a corner,
  // smaller on a narrow tile (a portrait clip) so that it stays inside it.
  const bool video = entry.VideoSeconds > 0;
  if (video)
    img += "<span style=\"" + std::string(kVideoBadgeStyle) + "\"><span aria-hidden=\"true\">"
           "&#9654;</span> <span class=\"visually-hidden\">" +
           HTMLEscape(InterfaceText(TextId::VideoWord)) + "</span>" +
           FormatVideoDuration(entry.VideoSeconds) + "</span>";
  return "<li id=\"" + ThumbAnchor(entry, x) + "\" style=\"" + RowItemStyle(ratio) +
         "\"><a href=\"" + link + "\"" + (video ? " style=\"position:relative;container-type:inline-size\"" : "") + ">" +
         img + "</a>" + ThumbCaption(entry, options) + "</li>\r\n";
}

std::string GalleryTitle(const TGallerySet& options) {
  return options.CustomPageTitle.empty() ? InterfaceText(TextId::GalleryTitle)
                                         : HTMLEscape(options.CustomPageTitle);
}

// A page's text for search results and shared links. Its own address and
// picture only where the gallery's address is known: a shared link's
// preview takes only absolute addresses, and a relative one would show
// nothing, or the wrong picture.
std::string ShareTags(const std::string& title, const std::string& description,
                      const TGallerySet& options, const TSharePage& page) {
  std::string tags;
  if (!description.empty())
    tags += "<meta name=\"description\" content=\"" + description + "\">\r\n";
  tags += "<meta property=\"og:type\" content=\"website\">\r\n";
  tags += "<meta property=\"og:title\" content=\"" + title + "\">\r\n";
  if (!description.empty())
    tags += "<meta property=\"og:description\" content=\"" + description + "\">\r\n";
  const std::string url = SitePageURL(options, options.SiteFolder, page.File);
  if (url.empty()) return tags;
  const std::string image = SiteURL(options, options.SiteFolder, page.Image);
  tags += "<link rel=\"canonical\" href=\"" + HTMLEscape(url) + "\">\r\n";
  tags += "<meta property=\"og:url\" content=\"" + HTMLEscape(url) + "\">\r\n";
  if (!image.empty())
    tags += "<meta property=\"og:image\" content=\"" + HTMLEscape(image) + "\">\r\n";
  tags += std::string("<meta name=\"twitter:card\" content=\"") +
          (image.empty() ? "summary" : "summary_large_image") + "\">\r\n";
  return tags;
}

// The picture of a list's entry for shared links; empty when it has none.
std::string ShareImageAt(int index, const TImageGalleryList& list, const TGallerySet& options,
                         const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = index >= 0 ? PictureAt(index, list) : nullptr;
  return entry == nullptr ? std::string() : ShareImageURL(*entry, options, ExtrasAt(extras, index));
}

struct TThumbItems {
  std::string Items, Names;  // the list's items; the pictures' titles, for search results
  int First = -1;            // list index of the first picture shown
};

TThumbItems ThumbItems(int& pageStart, const TImageGalleryList& list, const TGallerySet& options,
                       const TPictureExtrasTable& extras) {
  const int s = std::max(pageStart, 0);
  const int perPage = ThumbsPerPage(options);
  const int total = list.ImagesOnPage(s, perPage);
  TThumbItems thumbs;
  int shown = 0;
  for (int i = s; i < list.Count() && shown < total; ++i) {
    const TImageGalleryItem* entry = PictureAt(i, list);
    if (entry == nullptr) continue;
    if (thumbs.First < 0) thumbs.First = i;
    if (Utf8Length(thumbs.Names) < kDescriptionLength)
      thumbs.Names += (thumbs.Names.empty() ? "" : ", ") + PictureTitle(*entry, ExtrasAt(extras, i));
    thumbs.Items += ThumbItem(i, shown++, *entry, options, extras);
  }
  pageStart = list.NextPageStart(s, perPage);
  return thumbs;
}

std::string ThumbPageOf(int& pageStart, int n, int pageCount, const TImageGalleryList& list,
                        const TGallerySet& options, const TPictureExtrasTable& extras) {
  const TThumbItems thumbs = ThumbItems(pageStart, list, options, extras);

  const std::string gallery = GalleryTitle(options);
  const std::string title =
      n == 1 ? gallery : gallery + " - " + InterfaceText(TextId::PageWord) + " " + std::to_string(n);
  const std::string label = InterfaceText(TextId::PagesNavLabel);
  std::string body;
  if (options.Navig_PageTop) body += ThumbNav(n, pageCount, label, options);
  body += "<main>\r\n<h1>" + title + "</h1>\r\n<ul class=\"thumbs\">\r\n" + thumbs.Items +
          "</ul>\r\n</main>\r\n";
  if (options.Navig_PageBottom)
    body += ThumbNav(n, pageCount, options.Navig_PageTop ? label + " (2)" : label, options);
  std::string head;
  if (n > 1) head += "<link rel=\"prev\" href=\"" + ModernThumbPageFileName(n - 1, options) + "\">\r\n";
  if (n < pageCount) head += "<link rel=\"next\" href=\"" + ModernThumbPageFileName(n + 1, options) + "\">\r\n";
  head += ShareTags(title, HTMLEscape(Shortened(thumbs.Names, kDescriptionLength)), options,
                    {ModernThumbPageFileName(n, options),
                     ShareImageAt(thumbs.First, list, options, extras)});
  return ModernPage(title, "class=\"thumbs-page\"", head, body, options);
}

// The picture's sources: the display copies when there are any, the
// published picture behind them for screens that need more.
struct TSources {
  std::string Src, SrcSet, Sizes;
};

TSources SourcesOf(int index, const TImageGalleryItem& entry, const TGallerySet& options,
                   const TPictureExtrasTable& extras) {
  TSources sources;
  const std::string full = EncodedURL(PictureURL(entry, options));
  const TPictureExtras& x = ExtrasAt(extras, index);
  std::vector<std::pair<std::string, int>> copies;  // URL, width
  if (!x.Displays.empty()) {
    for (const TCopySize& copy : x.Displays)
      copies.emplace_back(
          EncodedURL(DisplayCopyURL(entry, options, PageStemOf(entry, x), copy.Width)),
          copy.Width);
  } else if (x.DisplayWidth > 0 && x.DisplayHeight > 0) {
    copies.emplace_back(EncodedURL(DisplayCopyURL(entry, options)), x.DisplayWidth);
  }
  if (copies.empty() || entry.ImageHeight <= 0) {
    sources.Src = full;
    return sources;
  }
  // The copy a phone would take is the fallback for browsers without srcset.
  sources.Src = copies[std::min<std::size_t>(1, copies.size() - 1)].first;
  for (const auto& [url, width] : copies) sources.SrcSet += url + " " + std::to_string(width) + "w, ";
  sources.SrcSet += full + " " + std::to_string(entry.ImageWidth) + "w";
  // The picture fills the window: narrower windows than the picture fit
  // its width, wider ones its height.
  const double ratio = static_cast<double>(entry.ImageWidth) / entry.ImageHeight;
  sources.Sizes = "(max-aspect-ratio: " + std::to_string(entry.ImageWidth) + "/" +
                  std::to_string(entry.ImageHeight) + ") 100vw, " +
                  std::to_string(std::lround(ratio * 100)) + "vh";
  return sources;
}

std::string PictureLinkAt(int index, const TImageGalleryList& list, const TGallerySet& options,
                          const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  if (entry == nullptr) return {};
  return URLEncode(ModernPictureLink(*entry, options, ExtrasAt(extras, index)), URLPathChars());
}

// A neighbour for the navigation: the link and, for a picture page, its
// sources to fetch ahead.
std::string NeighbourHeadLink(const char* rel, int index, const TImageGalleryList& list,
                              const TGallerySet& options, const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  if (entry == nullptr) return {};
  std::string link = "<link rel=\"" + std::string(rel) + "\" href=\"" +
                     PictureLinkAt(index, list, options, extras) + "\"";
  if (std::string_view(rel) == "next" && IsWebCompatibleImage(entry->ImageName)) {
    const TSources next = SourcesOf(index, *entry, options, extras);
    link += Attr("data-src", next.Src);
    if (!next.SrcSet.empty())
      link += Attr("data-srcset", next.SrcSet) + Attr("data-sizes", next.Sizes);
  }
  return link + ">\r\n";
}

// Date taken, camera, lens and exposure, as one line.
std::string SummaryLine(const TPictureExtras& x) {
  std::string line;
  for (const std::string* part : {&x.Taken, &x.Camera, &x.Lens, &x.Exposure}) {
    if (part->empty()) continue;
    if (!line.empty()) line += " &#183; ";
    line += HTMLEscape(*part);
  }
  return line;
}

// The comment as the classic pages show it, then the photo's own title
// and description where they say something else.
std::string PictureWords(const TImageGalleryItem& entry, const TPictureExtras& x) {
  std::string words;
  std::vector<std::string> said;
  const auto add = [&](const std::string& text, const char* tag) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || std::find(said.begin(), said.end(), OneLine(trimmed)) != said.end())
      return;
    said.push_back(OneLine(trimmed));
    words += std::string("<") + tag + ">" +
             ReplaceAll(ReplaceAll(HTMLEscape(trimmed), "\r\n", "<br>", true), "\n", "<br>", true) +
             "</" + tag + ">";
  };
  add(entry.Comment, "p");
  add(x.Title, "p");
  add(x.Description, "p");
  return words;
}

std::string ViewLabels() {
  const auto data = [](const char* name, int id) {
    return Attr(std::string("data-") + name, HTMLEscape(InterfaceText(id)));
  };
  return data("close", TextId::CloseWord) + data("fullscreen", TextId::FullScreenWord) +
         data("play", TextId::SlideshowWord) + data("pause", TextId::PauseWord) +
         data("zoom", TextId::ZoomWord);
}

// What a picture's page and a video's page say around what they show: the
// title, the bar back to the thumbnail and on to the neighbours, and the
// head's links to the neighbours and words for search results and shared
// links.
struct TPageWords {
  std::string Title;  // escaped, with the custom page title
  std::string Back;   // the thumbnail page, at the entry's thumbnail
  std::string Nav, Head;
};

// For search results and shared links: the comment, else the photo's own
// description, else its title, else its name.
std::string PageDescription(const TImageGalleryItem& entry, const TPictureExtras& x) {
  for (const std::string* text : {&entry.Comment, &x.Description, &x.Title})
    if (std::string line = OneLine(*text); !line.empty()) return line;
  return PictureDisplayName(entry);
}

TPageWords PageWordsOf(int index, const TImageGalleryItem& entry, const TImageGalleryList& list,
                       const TGallerySet& options, const TPictureExtrasTable& extras) {
  const TPictureExtras& x = ExtrasAt(extras, index);
  TPageWords words;
  words.Title = PageTitle(HTMLEscape(PictureTitle(entry, x)), options);
  const int prev = entry.Number > 1 ? list.FindPrevious(index - 1, TItemKind::Image) : -1;
  const int next = entry.Number < list.ImageCount() ? list.FindNext(index + 1, TItemKind::Image) : -1;

  words.Back = entry.PageNo >= 1 ? ModernThumbPageFileName(entry.PageNo, options) + "#" +
                                       URLEncode(ThumbAnchor(entry, x), URLPathChars())
                                 : std::string(kStartPageFileName);
  words.Nav =
      "<nav aria-label=\"" + HTMLEscape(InterfaceText(TextId::PictureNavLabel)) + "\"><ul>\r\n";
  words.Nav += "<li class=\"home\"><a class=\"up\" href=\"" + words.Back + "\">" +
               InterfaceText(TextId::PageWord) + " " + std::to_string(std::max(entry.PageNo, 1)) +
               "</a></li>\r\n";
  if (prev >= 0)
    words.Nav += ListItem("<a rel=\"prev\" href=\"" + PictureLinkAt(prev, list, options, extras) +
                          "\">" + PrevText() + "</a>");
  if (next >= 0)
    words.Nav += ListItem("<a rel=\"next\" href=\"" + PictureLinkAt(next, list, options, extras) +
                          "\">" + NextText() + "</a>");
  words.Nav += "</ul></nav>\r\n";

  words.Head = NeighbourHeadLink("prev", prev, list, options, extras) +
               NeighbourHeadLink("next", next, list, options, extras) +
               ShareTags(words.Title,
                         HTMLEscape(Shortened(PageDescription(entry, x), kDescriptionLength)),
                         options,
                         {ModernImagePageFileName(entry, x.PageStem), ShareImageURL(entry, options, x)});
  return words;
}

// A video's page: the player as large as a picture would be, without the
// picture viewer (the player has its own full screen and keys).
std::string VideoPageOf(int index, const TImageGalleryItem& entry, const TGallerySet& options,
                        const TPictureExtrasTable& extras, const TPageWords& words) {
  const TPictureExtras& x = ExtrasAt(extras, index);
  const int width = std::max(entry.ImageWidth, 1), height = std::max(entry.ImageHeight, 1);
  const std::string size = "min(100%," + std::to_string(width) + "px,calc((100svh - 7.5rem)*" +
                           Number(static_cast<double>(width) / height) + "))";
  const std::string player = MakeVideoElement(
      EncodedURL(PictureURL(entry, options)), EncodedURL(VideoPosterURL(entry, options)),
      entry.ImageWidth, entry.ImageHeight,
      "display:block;margin:0 auto;height:auto;max-width:100%;width:" + size);
  std::string caption = PictureWords(entry, x);
  std::string line = SummaryLine(x);
  line += std::string(line.empty() ? "" : " &#183; ") + FormatVideoDuration(entry.VideoSeconds);
  caption += "<p class=\"facts\">" + line + "</p>";
  std::string body = words.Nav;
  body += "<main>\r\n<h1 class=\"visually-hidden\">" + words.Title + "</h1>\r\n";
  body += "<figure class=\"picture\">" + player + "\r\n<figcaption>" + caption +
          "</figcaption></figure>\r\n</main>\r\n";
  return ModernPage(words.Title, "class=\"image-page\"", words.Head, body, options);
}

std::string ImagePageOf(int index, const TImageGalleryList& list, const TGallerySet& options,
                        const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  if (entry == nullptr) {
    const std::string title = PageTitle(InterfaceText(TextId::ImageWord), options);
    return ModernPage(title, "class=\"image-page\"", "", "<main><h1>" + title + "</h1></main>\r\n",
                      options);
  }
  const TPictureExtras& x = ExtrasAt(extras, index);
  const TPageWords words = PageWordsOf(index, *entry, list, options, extras);
  if (IsVideoFile(entry->ImageName)) return VideoPageOf(index, *entry, options, extras, words);
  const TSources sources = SourcesOf(index, *entry, options, extras);
  const std::string full = EncodedURL(PictureURL(*entry, options));
  std::string img = "<img src=\"" + sources.Src + "\"";
  if (!sources.SrcSet.empty()) img += Attr("srcset", sources.SrcSet) + Attr("sizes", sources.Sizes);
  img += Attr("width", std::to_string(entry->ImageWidth)) +
         Attr("height", std::to_string(entry->ImageHeight)) + Attr("alt", AltText(*entry, x)) +
         Attr("style", "--w:" + std::to_string(entry->ImageWidth) + "px;--r:" +
                           Number(static_cast<double>(entry->ImageWidth) /
                                  std::max(entry->ImageHeight, 1))) +
         Attr("data-full", full) + " fetchpriority=\"high\">";
  const std::string mask = Trim(options.Image_LinkMask);
  const std::string href =
      mask.empty() ? words.Back
                   : URLEncode(ExpandLinkMask(mask, NameMaskParamsOf(*entry, entry->Number)),
                               URLAddressChars());

  std::string caption = PictureWords(*entry, x);
  std::string line = SummaryLine(x);
  if (!sources.SrcSet.empty())
    line += std::string(line.empty() ? "" : " &#183; ") + "<a href=\"" + full + "\">" +
            InterfaceText(TextId::ShowFullSizeImage) + "</a>";
  if (!line.empty()) caption += "<p class=\"facts\">" + line + "</p>";

  std::string body = words.Nav;
  body += "<main>\r\n<h1 class=\"visually-hidden\">" + words.Title + "</h1>\r\n";
  body += "<figure class=\"picture\"><a class=\"view\" href=\"" + href + "\">" + img + "</a>";
  if (!caption.empty()) body += "\r\n<figcaption>" + caption + "</figcaption>";
  body += "</figure>\r\n</main>\r\n";

  // The viewer's layout from the first paint, not once the script has run:
  // nothing moves under the visitor's eyes.
  const std::string head =
      words.Head + "<script>document.documentElement.classList.add(\"viewer\")</script>\r\n";
  return ModernPage(words.Title, "class=\"image-page\"" + ViewLabels(), head, body, options);
}

std::string PageIndexOf(const TImageGalleryList& list, const TGallerySet& options,
                        const TPictureExtrasTable& extras) {
  const std::string title = GalleryTitle(options);
  const TStringList titles = PageLinkTitles(list, options);
  std::string body = "<main>\r\n<h1>" + title + "</h1>\r\n<nav aria-label=\"" +
                     HTMLEscape(InterfaceText(TextId::PagesNavLabel)) +
                     "\"><ul class=\"pages\">\r\n";
  body += HomeItem(options);
  for (std::size_t i = 0; i < titles.size(); ++i)
    body += ListItem("<a href=\"" + ModernThumbPageFileName(static_cast<int>(i) + 1, options) + "\">" +
                     titles[i] + "</a>");
  body += "</ul></nav>\r\n</main>\r\n";
  int first = 0;
  while (first < list.Count() && PictureAt(first, list) == nullptr) ++first;
  return ModernPage(title, "class=\"index-page\"",
                    ShareTags(title, title, options,
                              {kPageIndexFileName, ShareImageAt(first, list, options, extras)}),
                    body, options);
}

}  // namespace

std::string ModernHomeItem(const TGallerySet& options) { return HomeItem(options); }

std::vector<std::string> ModernReservedStems() {
  return {"index", "pageindex", "frames", "zelvora", "page<N>", "image<N>"};
}

std::vector<std::string> ModernPageStems(const TImageGalleryList& list) {
  TUniqueNames names(ModernReservedStems());
  std::vector<std::string> stems(static_cast<std::size_t>(std::max(list.Count(), 0)));
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* entry = PictureAt(i, list);
    if (entry != nullptr)
      stems[static_cast<std::size_t>(i)] =
          names.Claim(BaseNameOf(FileNameOf(entry->FileName)), "picture");
  }
  return stems;
}

std::string ModernThumbPageFileName(int n, const TGallerySet&) {
  // An album's own page holds its first thumbnails: no copy of it as page1.
  return n <= 1 ? std::string(kStartPageFileName) : PageFileName(n);
}

std::string ModernImagePageFileName(const TImageGalleryItem& entry, const std::string& stem) {
  return stem.empty() ? ImagePageFileName(entry) : stem + ".html";
}

std::string Thumb2xURL(const TImageGalleryItem& entry, const TGallerySet& options) {
  return options.Thumb_URLPath + kThumb2xFolderName + "/" + entry.ThumbName;
}

std::string RowThumbURL(const TImageGalleryItem& entry, const TGallerySet& options, int height) {
  return options.Thumb_URLPath + "h" + std::to_string(height) + "/" + entry.ThumbName;
}

std::string DisplayFolderURL(const TGallerySet& options) {
  return (options.KeepLocationOfImages ? options.Thumb_URLPath : options.Image_URLPath) +
         kDisplayFolderName + "/";
}

std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options) {
  return DisplayFolderURL(options) + ImagePageStem(entry.Number) + ".jpg";
}

std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options,
                           const std::string& stem, int folderSize) {
  return DisplayFolderURL(options) + std::to_string(folderSize) + "/" +
         (stem.empty() ? ImagePageStem(entry.Number) : stem) + ".jpg";
}

std::string WriteModernThumbPage(int& pageStart, int n, int pageCount,
                                 const TImageGalleryList& list, const TGallerySet& options,
                                 const TPictureExtrasTable& extras) {
  const int start = pageStart;
  try {
    return ThumbPageOf(pageStart, n, pageCount, list, options, extras);
  } catch (const std::exception&) {
    if (pageStart == start) pageStart = std::max(list.Count(), start + 1);
    return {};
  }
}

std::string WriteModernImagePage(int index, const TImageGalleryList& list,
                                 const TGallerySet& options, const TPictureExtrasTable& extras) {
  try {
    return ImagePageOf(index, list, options, extras);
  } catch (const std::exception&) {
    return {};
  }
}

std::string WriteModernPageIndex(const TImageGalleryList& list, const TGallerySet& options,
                                 const TPictureExtrasTable& extras) {
  try {
    return PageIndexOf(list, options, extras);
  } catch (const std::exception&) {
    return {};
  }
}

std::string ModernPageText(const std::string& title, const std::string& bodyAttributes,
                           const std::string& headExtra, const std::string& body,
                           const TGallerySet& options) {
  return ModernPage(title, bodyAttributes, headExtra, body, options);
}

std::string ModernThumbList(int& pageStart, const TImageGalleryList& list,
                            const TGallerySet& options, const TPictureExtrasTable& extras) {
  const std::string items = ThumbItems(pageStart, list, options, extras).Items;
  return items.empty() ? std::string() : "<ul class=\"thumbs\">\r\n" + items + "</ul>\r\n";
}

std::string ModernShareTags(const std::string& title, const std::string& description,
                            const TGallerySet& options, const TSharePage& page) {
  return ShareTags(title, HTMLEscape(Shortened(OneLine(description), kDescriptionLength)), options,
                   page);
}

std::string ShareImageURL(const TImageGalleryItem& entry, const TGallerySet& options,
                          const TPictureExtras& extras) {
  if (IsVideoFile(entry.ImageName)) return EncodedURL(VideoPosterURL(entry, options));
  struct TCandidate {
    std::string URL;
    int LongSide;
  };
  std::vector<TCandidate> candidates;
  for (const TCopySize& copy : extras.Displays)
    candidates.push_back(
        {EncodedURL(DisplayCopyURL(entry, options, PageStemOf(entry, extras), copy.Width)),
         copy.LongSide()});
  if (extras.Displays.empty() && extras.DisplayWidth > 0 && extras.DisplayHeight > 0)
    candidates.push_back({EncodedURL(DisplayCopyURL(entry, options)),
                          std::max(extras.DisplayWidth, extras.DisplayHeight)});
  if (IsWebCompatibleImage(entry.ImageName))
    candidates.push_back({EncodedURL(PictureURL(entry, options)),
                          std::max(entry.ImageWidth, entry.ImageHeight)});
  const TCandidate* best = nullptr;
  for (const TCandidate& c : candidates) {
    const bool bigEnough = c.LongSide >= kShareLongSide;
    if (best == nullptr ||
        (bigEnough && (best->LongSide < kShareLongSide || c.LongSide < best->LongSide)) ||
        (!bigEnough && best->LongSide < kShareLongSide && c.LongSide > best->LongSide))
      best = &c;
  }
  return best == nullptr ? std::string() : best->URL;
}

std::string ModernPictureTitle(const TImageGalleryItem& entry, const TPictureExtras& extras) {
  return PictureTitle(entry, extras);
}

std::string RowItemStyle(double ratio) {
  return "--r:" + Number(ratio) + ";flex-grow:" + std::to_string(std::max(std::lround(ratio * 100), 1L));
}

}  // namespace zelvora
