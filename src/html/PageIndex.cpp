/*
 * Builds the classic page index, one link per thumbnail page, and the frameset that shows it in a
 * left column beside the first thumbnail page. PageLinkTitlesOf picks each page's title,
 * PageIndexTableOf lays the titles out as a table of links, and WritePageIndexPage wraps that
 * table in a whole page with MakePage. Each public writer catches std::exception and returns an
 * empty list or text, so callers get no throw.
 */
#include "html/PageIndex.h"

#include <exception>
#include <unordered_map>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "texts/InterfaceTexts.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

// The innermost folder name of a picture's path, or the folder part itself
// when it has no inner name (a picture at the root of drive C: gives C:).
std::string FolderTitleOf(const TImageGalleryItem& entry) {
  const std::string folder = FolderOf(entry.FileName);
  const std::string inner = FileNameOf(ExcludeTrailingDelimiters(folder));
  return inner.empty() ? folder : inner;
}

// Gives one title per page, from 1 to pageCount. Style 1 gives the bare number, style 2 gives the
// folder of the page's first picture, and any other value gives the "Page N" text. A title that is
// equal, ignoring case, to one met earlier gets a count: pages from folders "Rome", "rome" and
// "Paris" give "Rome", "rome (2)" and "Paris".
TStringList PageLinkTitlesOf(const TImageGalleryList& list, const TGallerySet& options) {
  const int perPage = ThumbsPerPage(options);
  const int pageCount = list.PageCount(perPage);
  std::vector<int> starts;
  list.GetPageStarts(&starts, perPage);

  TStringList titles;
  // How often each title was met, by its case-blind form: thousands of
  // pages each have a title of their own.
  std::unordered_map<std::string, int> seenCounts;
  for (int n = 1; n <= pageCount; ++n) {
    const std::string pageTitle = InterfaceText(TextId::PageWord) + " " + std::to_string(n);
    std::string title;
    switch (options.PageIndex_StyleOfLinksTitles) {
      case 1:
        title = std::to_string(n);
        break;
      case 2: {
        // The starts list may be shorter than pageCount; a page without a start gets -1 and falls
        // back to pageTitle.
        const int s = n - 1 < static_cast<int>(starts.size()) ? starts[n - 1] : -1;
        if (s >= 0) {
          const int last = list.PageLastIndex(s, perPage);
          // FindNext may return a picture beyond this page. The check last >= f rejects it, so a
          // page that holds no picture keeps "Page N".
          const int f = list.FindNext(s, TItemKind::Image);
          const TImageGalleryItem* first = list.Items(f);
          // Folder names come from the file system and may hold markup.
          if (f >= 0 && last >= f && first != nullptr) title = HTMLEscape(FolderTitleOf(*first));
        }
        break;
      }
      default:
        title = pageTitle;
    }
    if (title.empty()) title = pageTitle;

    // Only the title's first appearance stays bare. The count goes up on each later appearance,
    // even when the same page number or folder recurs.
    const int seen = ++seenCounts[UpperCase(title)];
    if (seen > 1) title += " (" + std::to_string(seen) + ")";
    titles.push_back(std::move(title));
  }
  return titles;
}

std::string PageIndexTableOf(const TImageGalleryList& list, const TGallerySet& options) {
  // In the framed layout each link opens its thumbnail page in the other frame, so the index stays
  // in view.
  const std::string target =
      options.Framed_ThumbTablePage ? " target=\"" + std::string(kGalleryPageFrameName) + "\""
                                    : std::string();
  const TStringList titles = PageLinkTitlesOf(list, options);
  std::string text = "<table align=\"center\" cellpadding=\"0\" border=\"0\" cellspacing=\"15\">\r\n";
  for (std::size_t i = 0; i < titles.size(); ++i) {
    text += "<tr>";
    // Titles go in unescaped because PageLinkTitlesOf already returns HTML. Row i links to page
    // i+1.
    text += "  <td align=\"center\" valign=\"middle\"><a" + target + " href=\"" +
            PageFileName(static_cast<int>(i) + 1) + "\"><b><font size=\"+1\" face=\"" +
            options.HTMLPage_Font + "\">" + titles[i] + "</font></b></a></td>\r\n</tr>";
  }
  text += "</table>\r\n";
  return text;
}

std::string FramesetOf(const TGallerySet& options) {
  std::string title = InterfaceText(TextId::GalleryTitle);
  if (!options.CustomPageTitle.empty()) title = HTMLEscape(options.CustomPageTitle) + " - " + title;

  const std::string head = "\r\n  " + CharsetLine() + "\r\n  " + MakeTitle(ToUtf8(title)) +
                           "\r\n  " + GeneratorLine() + "\r\n";
  // Frame spacing is 1 only when the links show folder names; the number styles get 0.
  const std::string spacing = options.PageIndex_StyleOfLinksTitles == 2 ? "1" : "0";
  const std::string frames =
      "\r\n  " +
      MakeFrame(kPageIndexFrameName, kGalleryPageFrameName, kPageIndexFileName,
                "marginwidth=\"0\" marginheight=\"0\"") +
      "\r\n  " + MakeFrame(kGalleryPageFrameName, "", PageFileName(1), "");
  const std::string noframes =
      "\r\n  " +
      MakeNoFrames("\r\n    " +
                   MakeBody(std::string("<p>This page uses frames, but your browser doesn't "
                                        "support them. <a href=\"") +
                            kPageIndexFileName + "\">Please, click here</a></p>") +
                   "\r\n  ") +
      "\r\n";
  // The left column is 150 pixels wide and holds the page index; the rest holds thumbnail page 1.
  const std::string frameset = MakeFrameset(
      "cols=\"150,*\" border=\"0\" frameborder=\"no\" framespacing=\"" + spacing + "\"", frames,
      noframes);
  return MakeHtml("\r\n" + MakeHead(head) + "\r\n" + frameset + "\r\n");
}

}  // namespace

TStringList PageLinkTitles(const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return PageLinkTitlesOf(list, options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string MakePageIndexTable(const TImageGalleryList& list, const TGallerySet& options) {
  try {
    return PageIndexTableOf(list, options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string WritePageIndexPage(const TImageGalleryList& list, const TGallerySet& options) {
  try {
    std::string title = InterfaceText(TextId::PageIndexTitle);
    if (!options.CustomPageTitle.empty()) {
      title = HTMLEscape(options.CustomPageTitle) + " - " + title;
    }
    // MakePageIndexTable catches its own failures, so a failing table yields the page without its
    // links rather than empty text.
    return MakePage(title, MakePageIndexTable(list, options), options);
  } catch (const std::exception&) {
    return {};
  }
}

std::string WriteFramesetPage(const TGallerySet& options) {
  try {
    return FramesetOf(options);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zelvora
