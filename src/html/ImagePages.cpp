/*
 * Builds the classic HTML page for one picture entry of a gallery list: a navigation bar to its
 * thumbnail page and neighbouring pictures, a centred table with the picture (or a video's poster)
 * and its description, and the custom header and footer around them. ImagePageOf calls
 * MakeImageNavBar and MakeImageTable, and the table builds its picture through MakeImageTag. Each
 * exported function wraps an anonymous-namespace builder and returns an empty string when a
 * std::exception escapes, so one failing entry yields no markup instead of an error. Indices are
 * list positions, and any entry that is not a picture counts as absent.
 */
#include "html/ImagePages.h"

#include <exception>
#include <utility>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "html/ThumbTablePages.h"
#include "html/VideoMarkup.h"
#include "imaging/Colors.h"
#include "imaging/FitSize.h"
#include "texts/InterfaceTexts.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"

namespace zelvora {

namespace {

// The URL is percent-encoded with path characters. The width and height are written exactly as
// passed, so callers give the size already fitted to the page.
std::string ImgTag(const TImageGalleryItem& entry, const std::string& url, int width, int height) {
  return "<img width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" src=\"" + URLEncode(url, URLPathChars()) + "\" border=\"0\" " +
         PictureAltAttribute(entry) + ">";
}

// The picture entry at index, or nullptr (outside the list, or a separator).
const TImageGalleryItem* PictureAt(int index, const TImageGalleryList& list) {
  const TImageGalleryItem* entry = list.Items(index);
  return entry != nullptr && entry->IsImage() ? entry : nullptr;
}

std::string DisabledEntry(const TGallerySet& options, const std::string& text) {
  return "<font color=\"" + ColorToHTML(options.GetDisabledLinkColor()) + "\">" + text +
         "</font>";
}

// A link to the picture entry at `target`, or the disabled entry when the
// neighbour is missing.
std::string NeighbourLink(bool disabled, int target, const TImageGalleryList& list,
                          const TGallerySet& options, const std::string& text) {
  // A neighbour already known to be missing skips the lookup. A target of -1, or one that is a
  // separator, also falls back to the grey disabled text.
  const TImageGalleryItem* neighbour = disabled ? nullptr : PictureAt(target, list);
  if (neighbour == nullptr) return DisabledEntry(options, text);
  return "<a href=\"" + URLEncode(PictureLink(*neighbour, options), URLPathChars()) + "\">" +
         text + "</a>";
}

std::string NavBarOf(int index, const TImageGalleryList& list, const TGallerySet& options) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  const std::string& font = options.HTMLPage_Font;
  std::string text =
      "<table class=\"navigtable\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
      "width=\"100%\"><tr><td align=\"left\">";
  // Entries with a negative PageNo belong to no thumbnail page, so the left cell stays empty.
  if (entry != nullptr && entry->PageNo >= 0) {
    text += "<font face=\"" + font + "\"><b><a href=\"" +
            URLEncode(PageFileName(entry->PageNo), URLPathChars()) + "\">" +
            InterfaceText(TextId::PageWord) + std::to_string(entry->PageNo) + "</a></b></font>";
  }
  text += "</td><td align=\"right\"><font face=\"" + font + "\"><b>";
  // Number is the picture's 1-based position among pictures. For example, Number 1 has no previous
  // picture, and Number equal to ImageCount has no next one. The searches start one step away from
  // index so they skip the entry itself.
  const bool noPrev = entry == nullptr || entry->Number - 1 < 1;
  const bool noNext = entry == nullptr || entry->Number + 1 > list.ImageCount();
  text += NeighbourLink(noPrev, noPrev ? -1 : list.FindPrevious(index - 1, TItemKind::Image),
                        list, options, PrevLinkText());
  text += "&nbsp;&nbsp;&nbsp;";
  text += NeighbourLink(noNext, noNext ? -1 : list.FindNext(index + 1, TItemKind::Image), list,
                        options, NextLinkText());
  text += "</b></font></td></tr></table>";
  return text;
}

std::string ImageTableOf(int index, const TImageGalleryList& list, const TGallerySet& options) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  if (entry == nullptr) return {};
  const std::string& font = options.HTMLPage_Font;

  std::string text = "<table align=\"center\" cellpadding=\"0\" border=\"0\" cellspacing=\"0\">\r\n";

  int w = entry->ImageWidth;
  int h = entry->ImageHeight;
  // When the limit is on, the picture is shown at the size FitSize derives from the maximum width
  // and height, and w and h carry that shown size from here on.
  if (options.Image_LimitWebPageImageSize) {
    TPixelSize fitted = FitSize(entry->ImageWidth, entry->ImageHeight, options.Image_MaxWidth,
                                options.Image_MaxHeight);
    w = fitted.Width;
    h = fitted.Height;
  }

  // A video's poster leads to the video, which the browser plays.
  const bool video = IsVideoFile(entry->ImageName);
  std::string full;
  // The full-size link is offered only when the page shows a reduced size and
  // Image_ResizeSrcImages is off. Videos never get it, since their poster already links to the
  // file.
  if (!video && !options.Image_ResizeSrcImages &&
      (w != entry->ImageWidth || h != entry->ImageHeight)) {
    // The full-size picture opens in a window named after its file; the
    // name is escaped because file names may hold quotes or markup.
    full = "<br><a href=\"" + URLEncode(PictureURL(*entry, options), URLPathChars()) +
           "\" target=\"" + HTMLEscape(entry->ImageName) + "\">" +
           InterfaceText(TextId::ShowFullSizeImage) + "</a>";
  }

  // With no mask, clicking the picture returns to its thumbnail page. Otherwise the expanded mask,
  // built from the entry's Number, is the target.
  const std::string mask = Trim(options.Image_LinkMask);
  const std::string href = mask.empty()
                               ? PageFileName(entry->PageNo)
                               : ExpandLinkMask(mask, NameMaskParamsOf(*entry, entry->Number));

  text += "  <tr>\r\n";
  const std::string picture =
      video ? MakePosterLink(URLEncode(PictureURL(*entry, options), URLPathChars()),
                             ImgTag(*entry, VideoPosterURL(*entry, options), w, h))
            : "<a href=\"" + HTMLEscape(href) + "\">" + MakeImageTag(*entry, w, h, options) + "</a>";
  text += "    <td align=\"center\" valign=\"middle\">" + picture + "<font face=\"" + font +
          "\" size=\"1\">" + full + "<br>&nbsp;</font></td>\r\n";
  text += "  </tr>\r\n";
  text += "  <tr>\r\n";
  // The description is laid out at the shown width w, so it lines up with the picture above it.
  text += "    <td align=\"center\" valign=\"top\">" + MakeDescriptionTable(entry, w, -1, options) +
          "</td>\r\n";
  text += "  </tr>\r\n";
  text += "</table>\r\n";
  return text;
}

std::string ImagePageOf(int index, const TImageGalleryList& list, const TGallerySet& options) {
  const TImageGalleryItem* entry = PictureAt(index, list);
  const std::string nav = MakeImageNavBar(index, list, options);
  const std::string header = MakeCustomBlock(
      options.CustomPageHeader, options.CustomPageHeaderAsHTMLCode, options.HTMLPage_Font);
  const std::string footer = MakeCustomBlock(
      options.CustomPageFooter, options.CustomPageFooterAsHTMLCode, options.HTMLPage_Font);

  std::string body;
  if (options.Navig_PageTop) body += nav + "\r\n\r\n";
  // Two line breaks take the place of a missing header, so the picture keeps its distance from the
  // top.
  body += (header.empty() ? std::string("<br><br>") : header) + "\r\n\r\n";
  body +=
      "<table border=\"0\" width=\"100%\" height=\"100%\"><tr><td align=\"center\" "
      "valign=\"middle\">\r\n";
  body += MakeImageTable(index, list, options) + "\r\n";
  body += "</td></tr></table>\r\n\r\n";
  body += (footer.empty() ? std::string("<br><br>") : footer) + "\r\n\r\n";
  if (options.Navig_PageBottom) body += nav;

  std::string title = InterfaceText(TextId::ImageWord);
  // The number is added only for a picture entry. For Number 7 the title becomes the image word
  // followed by " #7", and then " - " plus the escaped custom title when one is set.
  if (entry != nullptr) title += " #" + std::to_string(entry->Number);
  if (!options.CustomPageTitle.empty()) title += " - " + HTMLEscape(options.CustomPageTitle);
  return MakePage(title, body, options);
}

}  // namespace

std::string WriteImagePage(int index, const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return ImagePageOf(index, list, options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string MakeImageNavBar(int index, const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return NavBarOf(index, list, options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string MakeImageTable(int index, const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return ImageTableOf(index, list, options);
  } catch (const std::exception&) {
    return {};
  }
}

// The tag points at the published picture from PictureURL; video posters build their own tag
// through ImgTag instead.
std::string MakeImageTag(const TImageGalleryItem& entry, int width, int height,
                         const TGallerySet& options) {
  try {
    return ImgTag(entry, PictureURL(entry, options), width, height);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zelvora
