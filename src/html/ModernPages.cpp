#include "html/ModernPages.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "html/PageIndex.h"
#include "imaging/Colors.h"
#include "imaging/ImageKind.h"
#include "texts/InterfaceTexts.h"
#include "util/DateFormat.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// Thumbnails shown at once, without lazy loading: about the first rows of
// a laptop screen.
constexpr int kEagerThumbs = 12;
constexpr int kThumbCommentLength = 150;
// Height below the picture on image pages (navigation and caption), as the
// stylesheet reserves it, in percent of the window height.
constexpr double kPictureHeightShare = 0.85;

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
  std::string style = ":root{" + rules + "}";
  if (!IsBlank(options.HTMLPage_Background))
    style += "body{background-image:url(\"" + EncodedURL(options.HTMLPage_Background) + "\")}";
  return style;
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
std::string ModernPage(const std::string& title, const std::string& bodyClass,
                       const std::string& headExtra, const std::string& body,
                       const TGallerySet& options) {
  std::string page = "<!DOCTYPE html>\r\n<html lang=\"" + LanguageCode() + "\">\r\n<head>\r\n";
  page += "<meta charset=\"utf-8\">\r\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
  page += "<title>" + ToUtf8(title) + "</title>\r\n";
  page += GeneratorLine() + "\r\n";
  page += "<link rel=\"stylesheet\" href=\"" + std::string(kModernStyleSheetName) + "\">\r\n";
  page += "<style>" + ToUtf8(UserStyle(options)) + "</style>\r\n";
  page += ToUtf8(headExtra);
  page += "<script src=\"" + std::string(kModernScriptName) + "\" defer></script>\r\n";
  page += "</head>\r\n<body class=\"" + bodyClass + "\">\r\n";
  const std::string header =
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

// Home, Prev, every page by number, Next. `label` names the landmark; the
// top and bottom bars need different names.
std::string ThumbNav(int n, int pageCount, const std::string& label, const TGallerySet& options) {
  std::string nav = "<nav aria-label=\"" + HTMLEscape(label) + "\"><ul>\r\n" + HomeItem(options);
  if (n > 1)
    nav += ListItem("<a rel=\"prev\" href=\"" + PageFileName(n - 1) + "\">" + PrevText() + "</a>");
  for (int page = 1; page <= pageCount; ++page) {
    nav +=
        ListItem("<a href=\"" + PageFileName(page) + "\"" +
                 (page == n ? " aria-current=\"page\"" : "") + ">" + std::to_string(page) + "</a>");
  }
  if (n < pageCount)
    nav += ListItem("<a rel=\"next\" href=\"" + PageFileName(n + 1) + "\">" + NextText() + "</a>");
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

// The comment, else the picture's name.
std::string AltText(const TImageGalleryItem& entry) {
  const std::string comment = OneLine(entry.Comment);
  return HTMLEscape(comment.empty() ? PictureDisplayName(entry) : comment);
}

// The description flags of step 3 as caption lines.
std::string ThumbCaption(const TImageGalleryItem& entry, const TGallerySet& options) {
  const TDescriptionOptions& d = options.Thumb_Description;
  if (!d.ShowDescription) return {};
  TStringList lines;
  if (d.Has(Show_ImageComment) && !IsBlank(entry.Comment)) {
    std::string comment = entry.Comment;
    if (Utf8Length(comment) > kThumbCommentLength)
      comment = Utf8Left(comment, kThumbCommentLength) + "...";
    lines.push_back("<b>" + HTMLEscape(OneLine(comment)) + "</b>");
  }
  if (d.Has(Show_ImageName)) {
    const std::string name =
        d.HideFileNameExtension ? BaseNameOf(entry.ImageName) : FileNameOf(entry.ImageName);
    lines.push_back(InterfaceText(TextId::NameLabel) + " " + HTMLEscape(URLDecode(name)));
  }
  if (d.Has(Show_ImageSides))
    lines.push_back(std::to_string(entry.ImageWidth) + "&nbsp;x&nbsp;" +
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

// One thumbnail: its flex basis and growth are its width at the common row
// height, so the items of a row end up equally high.
std::string ThumbItem(int listIndex, int shown, const TImageGalleryItem& entry,
                      const TGallerySet& options, const TPictureExtrasTable& extras) {
  const int rowHeight = std::clamp(options.Thumb_MaxHeight, 40, 400);
  const int w = std::max(entry.ThumbWidth, 1);
  const int h = std::max(entry.ThumbHeight, 1);
  const long basis = std::lround(static_cast<double>(w) * rowHeight / h);
  const std::string flex = std::to_string(std::max(basis, 1L));

  const std::string mask = Trim(options.Thumb_LinkMask);
  const std::string link =
      mask.empty() ? URLEncode(PictureLink(entry, options), URLPathChars())
                   : URLEncode(ExpandLinkMask(mask, NameMaskParamsOf(entry, listIndex + 1)),
                               URLAddressChars());
  const std::string src =
      KeepRelative(URLEncode(options.Thumb_URLPath + entry.ThumbName, URLPathChars()));
  std::string img = "<img src=\"" + src + "\"";
  if (ExtrasAt(extras, listIndex).HasThumb2x)
    img += " srcset=\"" + src + " 1x, " +
           KeepRelative(URLEncode(Thumb2xURL(entry, options), URLPathChars())) + " 2x\"";
  img += Attr("width", std::to_string(w)) + Attr("height", std::to_string(h)) +
         Attr("alt", AltText(entry));
  if (shown >= kEagerThumbs) img += " loading=\"lazy\"";
  img += " decoding=\"async\">";
  return "<li style=\"flex:" + flex + " 1 " + flex + "px\"><a href=\"" + link + "\">" + img +
         "</a>" + ThumbCaption(entry, options) + "</li>\r\n";
}

std::string ThumbPageOf(int& pageStart, int n, int pageCount, const TImageGalleryList& list,
                        const TGallerySet& options, const TPictureExtrasTable& extras) {
  const int s = std::max(pageStart, 0);
  const int perPage = ThumbsPerPage(options);
  const int total = list.ImagesOnPage(s, perPage);
  std::string items;
  int shown = 0;
  for (int i = s; i < list.Count() && shown < total; ++i) {
    const TImageGalleryItem* entry = PictureAt(i, list);
    if (entry == nullptr) continue;
    items += ThumbItem(i, shown++, *entry, options, extras);
  }
  pageStart = list.NextPageStart(s, perPage);

  const std::string title =
      PageTitle(InterfaceText(TextId::PageWord) + " " + std::to_string(n), options);
  const std::string label = InterfaceText(TextId::PagesNavLabel);
  std::string body;
  if (options.Navig_PageTop) body += ThumbNav(n, pageCount, label, options);
  body += "<main>\r\n<h1>" + title + "</h1>\r\n<ul class=\"thumbs\">\r\n" + items +
          "</ul>\r\n</main>\r\n";
  if (options.Navig_PageBottom)
    body += ThumbNav(n, pageCount, options.Navig_PageTop ? label + " (2)" : label, options);
  std::string head;
  if (n > 1) head += "<link rel=\"prev\" href=\"" + PageFileName(n - 1) + "\">\r\n";
  if (n < pageCount) head += "<link rel=\"next\" href=\"" + PageFileName(n + 1) + "\">\r\n";
  return ModernPage(title, "thumbs-page", head, body, options);
}

// The picture's sources: the display copy when there is one, the
// published picture behind it for screens that need more.
struct TSources {
  std::string Src, SrcSet, Sizes;
};

TSources SourcesOf(int index, const TImageGalleryItem& entry, const TGallerySet& options,
                   const TPictureExtrasTable& extras) {
  TSources sources;
  const std::string full = EncodedURL(PictureURL(entry, options));
  const TPictureExtras& x = ExtrasAt(extras, index);
  if (x.DisplayWidth <= 0 || x.DisplayHeight <= 0 || entry.ImageHeight <= 0) {
    sources.Src = full;
    return sources;
  }
  sources.Src = EncodedURL(DisplayCopyURL(entry, options));
  sources.SrcSet = sources.Src + " " + std::to_string(x.DisplayWidth) + "w, " + full + " " +
                   std::to_string(entry.ImageWidth) + "w";
  // Narrower windows than the picture fit its width, wider ones its height.
  const double ratio = static_cast<double>(entry.ImageWidth) / entry.ImageHeight;
  sources.Sizes = "(max-aspect-ratio: " + std::to_string(entry.ImageWidth) + "/" +
                  std::to_string(entry.ImageHeight) + ") 100vw, " +
                  std::to_string(std::lround(ratio * kPictureHeightShare * 100)) + "vh";
  return sources;
}

// A neighbour for the navigation: the link and, for a picture page, its
// sources to fetch ahead.
std::string NeighbourHeadLink(const char* rel, int index, const TImageGalleryList& list,
                              const TGallerySet& options, const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  if (entry == nullptr) return {};
  std::string link = "<link rel=\"" + std::string(rel) + "\" href=\"" +
                     URLEncode(PictureLink(*entry, options), URLPathChars()) + "\"";
  if (std::string_view(rel) == "next" && IsWebCompatibleImage(entry->ImageName)) {
    const TSources next = SourcesOf(index, *entry, options, extras);
    link += Attr("data-src", next.Src);
    if (!next.SrcSet.empty())
      link += Attr("data-srcset", next.SrcSet) + Attr("data-sizes", next.Sizes);
  }
  return link + ">\r\n";
}

std::string ImagePageOf(int index, const TImageGalleryList& list, const TGallerySet& options,
                        const TPictureExtrasTable& extras) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  std::string title = InterfaceText(TextId::ImageWord);
  if (entry != nullptr) title += " #" + std::to_string(entry->Number);
  title = PageTitle(title, options);
  if (entry == nullptr)
    return ModernPage(title, "image-page", "", "<main><h1>" + title + "</h1></main>\r\n", options);

  const bool hasPrev = entry->Number > 1;
  const bool hasNext = entry->Number < list.ImageCount();
  const int prev = hasPrev ? list.FindPrevious(index - 1, TItemKind::Image) : -1;
  const int next = hasNext ? list.FindNext(index + 1, TItemKind::Image) : -1;

  std::string nav =
      "<nav aria-label=\"" + HTMLEscape(InterfaceText(TextId::PictureNavLabel)) + "\"><ul>\r\n";
  if (entry->PageNo >= 0)
    nav += "<li class=\"home\"><a class=\"up\" href=\"" + PageFileName(entry->PageNo) + "\">" +
           InterfaceText(TextId::PageWord) + " " + std::to_string(entry->PageNo) + "</a></li>\r\n";
  if (const TImageGalleryItem* p = PictureAt(prev, list))
    nav +=
        ListItem("<a rel=\"prev\" href=\"" + URLEncode(PictureLink(*p, options), URLPathChars()) +
                 "\">" + PrevText() + "</a>");
  if (const TImageGalleryItem* x = PictureAt(next, list))
    nav +=
        ListItem("<a rel=\"next\" href=\"" + URLEncode(PictureLink(*x, options), URLPathChars()) +
                 "\">" + NextText() + "</a>");
  nav += "</ul></nav>\r\n";

  const TSources sources = SourcesOf(index, *entry, options, extras);
  std::string img = "<img src=\"" + sources.Src + "\"";
  if (!sources.SrcSet.empty()) img += Attr("srcset", sources.SrcSet) + Attr("sizes", sources.Sizes);
  img += Attr("width", std::to_string(entry->ImageWidth)) +
         Attr("height", std::to_string(entry->ImageHeight)) + Attr("alt", AltText(*entry)) + ">";
  const std::string mask = Trim(options.Image_LinkMask);
  const std::string href =
      mask.empty() ? PageFileName(entry->PageNo)
                   : URLEncode(ExpandLinkMask(mask, NameMaskParamsOf(*entry, entry->Number)),
                               URLAddressChars());

  std::string caption;
  if (!IsBlank(entry->Comment))
    caption += "<p>" + ReplaceAll(HTMLEscape(Trim(entry->Comment)), "\r\n", "<br>", true) + "</p>";
  const TPictureExtras& x = ExtrasAt(extras, index);
  if (!x.Taken.empty())
    caption += "<span>" + InterfaceText(TextId::TakenLabel) + " " + HTMLEscape(x.Taken) + "</span>";
  if (!x.Camera.empty())
    caption +=
        "<span>" + InterfaceText(TextId::CameraLabel) + " " + HTMLEscape(x.Camera) + "</span>";
  if (!sources.SrcSet.empty())
    caption += "<span><a href=\"" + EncodedURL(PictureURL(*entry, options)) + "\">" +
               InterfaceText(TextId::ShowFullSizeImage) + "</a></span>";

  std::string body = nav;
  body += "<main>\r\n<h1 class=\"visually-hidden\">" + title + "</h1>\r\n";
  body += "<figure class=\"picture\"><a href=\"" + href + "\">" + img + "</a>";
  if (!caption.empty()) body += "\r\n<figcaption>" + caption + "</figcaption>";
  body += "</figure>\r\n</main>\r\n";

  std::string head = NeighbourHeadLink("prev", prev, list, options, extras) +
                     NeighbourHeadLink("next", next, list, options, extras);
  return ModernPage(title, "image-page", head, body, options);
}

std::string PageIndexOf(const TImageGalleryList& list, const TGallerySet& options) {
  const std::string title = options.CustomPageTitle.empty() ? InterfaceText(TextId::GalleryTitle)
                                                            : HTMLEscape(options.CustomPageTitle);
  const TStringList titles = PageLinkTitles(list, options);
  std::string body = "<main>\r\n<h1>" + title + "</h1>\r\n<nav aria-label=\"" +
                     HTMLEscape(InterfaceText(TextId::PagesNavLabel)) +
                     "\"><ul class=\"pages\">\r\n";
  body += HomeItem(options);
  for (std::size_t i = 0; i < titles.size(); ++i)
    body +=
        ListItem("<a href=\"" + PageFileName(static_cast<int>(i) + 1) + "\">" + titles[i] + "</a>");
  body += "</ul></nav>\r\n</main>\r\n";
  return ModernPage(title, "index-page", "", body, options);
}

}  // namespace

bool NeedsDisplayCopy(int width, int height) { return std::max(width, height) > kDisplayLongSide; }

std::string Thumb2xURL(const TImageGalleryItem& entry, const TGallerySet& options) {
  return options.Thumb_URLPath + kThumb2xFolderName + "/" + entry.ThumbName;
}

std::string DisplayFolderURL(const TGallerySet& options) {
  return (options.KeepLocationOfImages ? options.Thumb_URLPath : options.Image_URLPath) +
         kDisplayFolderName + "/";
}

std::string DisplayCopyURL(const TImageGalleryItem& entry, const TGallerySet& options) {
  return DisplayFolderURL(options) + "image" + std::to_string(entry.Number) + ".jpg";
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

std::string WriteModernPageIndex(const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return PageIndexOf(list, options);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zelvora
