// A folder's texts: a page for each picture (made a slice at a time on
// several threads), the thumbnail pages, the page index and frameset, and
// the list and options every gallery leaves.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ListFiles.h"
#include "generation/FolderMaker.h"
#include "html/HtmlHelpers.h"
#include "html/ImagePages.h"
#include "html/ModernPages.h"
#include "html/PageIndex.h"
#include "html/SiteFiles.h"
#include "html/ThumbTablePages.h"
#include "texts/InterfaceTexts.h"
#include "util/ParallelRanges.h"

namespace zelvora {

// Order matters: the style files come first, the pictures only when the list has some to take,
// then the pages of what came out. Site pages are noted last, so only a folder whose pages were
// all written adds to the sitemap and feed.
std::unique_ptr<TPagesPlan> TFolderMaker::MakeFolder(TFolderPlan& plan) {
  if (!CopyPageStyleFiles(plan)) return nullptr;
  if (plan.ExistingPictures > 0 && !WritePictures(plan)) return nullptr;
  // The pages show what could be read.
  auto shown = std::make_unique<TPagesPlan>(plan);
  // With nothing shown, no pages are written, and WriteTablePages, which keeps the folder's new
  // state, is never reached. The plan is still returned, so the run goes on.
  if (shown->ShownPictures > 0 &&
      (!WriteImagePages(shown->Plan()) || !WriteTablePages(shown->Plan())))
    return nullptr;
  if (shown->ShownPictures > 0) NoteSitePages(shown->Plan());
  return shown;
}

void TFolderMaker::NoteSitePages(const TFolderPlan& plan) {
  const TGallerySet& options = plan.Options;
  // This is the same test as in WriteSiteFiles: a folder of old-style pages, or one without a site
  // address, notes nothing.
  if (!plan.Modern || options.SiteAddress.empty()) return;
  TSiteContents& site = ctx_.Tally.Site;
  const std::string& folder = options.SiteFolder;
  const int pageCount = plan.List.PageCount(plan.PerPage);
  // Thumbnail pages are numbered from 1. In an album folder, page 1 is the album page, which the
  // album run notes. For example, an album with 3 pages adds pages 2 and 3 here.
  for (int n = options.AlbumFolder ? 2 : 1; n <= pageCount; ++n)
    site.Pages.push_back(SitePageURL(options, folder, ModernThumbPageFileName(n, options)));
  // Pictures past the end of Extras get these empty extras instead of an out-of-range read.
  static const TPictureExtras none;
  for (int i = 0; i < plan.Count; ++i) {
    const TImageGalleryItem* item = plan.List.Items(i);
    // Skipped here: missing items, non-images, pictures with no entry in Prepared or a false one,
    // and pictures that get no page of their own.
    if (item == nullptr || !item->IsImage() || static_cast<std::size_t>(i) >= plan.Prepared.size() ||
        !plan.Prepared[static_cast<std::size_t>(i)] || !HasPicturePage(item->ImageName))
      continue;
    const TPictureExtras& x =
        static_cast<std::size_t>(i) < plan.Extras.size() ? plan.Extras[static_cast<std::size_t>(i)] : none;
    const std::string url = SitePageURL(options, folder, ModernImagePageFileName(*item, x.PageStem));
    if (url.empty()) continue;
    site.Pages.push_back(url);
    // A taken date recorded in the tally for this file name is preferred; the file's date is the
    // fallback.
    const auto taken = ctx_.Tally.TakenDates.find(item->FileName);
    site.Entries.push_back({url, ModernPictureTitle(*item, x),
                            SiteURL(options, folder, ShareImageURL(*item, options, x)),
                            taken != ctx_.Tally.TakenDates.end() ? taken->second : item->FileDate,
                            false});
  }
}

bool TFolderMaker::WriteSiteFiles(const TFolderPlan& top) {
  const TGallerySet& options = top.Options;
  if (!top.Modern || options.SiteAddress.empty()) return true;
  // Without a custom title, the feed takes the interface's gallery title.
  const std::string title = options.CustomPageTitle.empty() ? InterfaceText(TextId::GalleryTitle)
                                                            : options.CustomPageTitle;
  // The sitemap is written first; if it fails, the && stops the feed from being written.
  // OutputFolder is joined to the name directly, so it must already end in a separator.
  return ctx_.WritePage(top.OutputFolder + kSitemapFileName, WriteSitemap(ctx_.Tally.Site.Pages)) &&
         ctx_.WritePage(top.OutputFolder + kFeedFileName,
                        WriteAtomFeed(options.SiteAddress, title, ctx_.Tally.Site.Entries));
}

bool TFolderMaker::WriteImagePages(TFolderPlan& plan) {
  TImageGalleryList& list = plan.List;
  // The maximum counts the framed thumbnail page (old frames only), each thumbnail page, each
  // picture, and the page index. For example, framed with 3 pages and 50 images gives 1+3+50+1 =
  // 55. A reused folder starts at 50, as its picture pages count as done.
  ctx_.SetBar(TProgressBar::Pages, plan.Reused ? list.ImageCount() : 0,
              (plan.Options.Framed_ThumbTablePage && !plan.Modern ? 1 : 0) +
                  list.PageCount(plan.PerPage) + list.ImageCount() + 1);
  // A reused folder keeps its picture pages, so nothing is made or written.
  if (plan.Reused) return !ctx_.Guards.CheckPoint();

  // The makers and the writing loop share this test, so the empty strings left for other entries
  // are never written.
  auto hasPage = [&](int i) {
    return plan.Prepared[static_cast<std::size_t>(i)] && list.IsImage(i) &&
           HasPicturePage(list.Items(i)->ImageName);
  };
  // Each page is made of the list and the options alone: a slice of them
  // is made on several threads, then written in order.
  constexpr int kSlice = 1024;
  constexpr std::size_t kPagesPerThread = 64;
  // One buffer, sized for the largest slice, is reused for each slice and indexed from the slice's
  // start. With 2500 pictures, the slices are 0–1023, 1024–2047 and 2048–2499; the last uses 452
  // entries.
  std::vector<std::string> pages(static_cast<std::size_t>(std::min(kSlice, plan.Count)));
  for (int start = 0; start < plan.Count; start += kSlice) {
    const int end = std::min(plan.Count, start + kSlice);
    // Each range of up to 64 pages fills only its own entries of pages and reads only the list and
    // options.
    ForRangesInParallel(static_cast<std::size_t>(end - start), kPagesPerThread,
                        [&](std::size_t begin, std::size_t stop) {
                          for (std::size_t k = begin; k < stop; ++k) {
                            const int i = start + static_cast<int>(k);
                            pages[k] = !hasPage(i)   ? std::string()
                                       : plan.Modern ? WriteModernImagePage(i, list, plan.Options,
                                                                            plan.Extras)
                                                     : WriteImagePage(i, list, plan.Options);
                          }
                        });
    // Writing runs in list order on this thread, so a failed write or a stop at a checkpoint ends
    // at a known picture.
    for (int i = start; i < end; ++i) {
      if (hasPage(i) &&
          !ctx_.WritePage(ImagePagePath(plan, i), pages[static_cast<std::size_t>(i - start)]))
        return false;
      // The bar counts every picture: one copied as it is gets no page of
      // its own, and the bar must still reach its end.
      if (list.IsImage(i)) ctx_.Advance(TProgressBar::Pages);
      if (ctx_.Guards.CheckPoint()) return false;
    }
  }
  return true;
}

bool TFolderMaker::WriteTablePages(TFolderPlan& plan) {
  const int pageCount = plan.List.PageCount(plan.PerPage);
  // A reused folder writes no thumbnail pages. The bar moves on by their count, capped at its
  // maximum, and KeepFolderState is not called.
  if (plan.Reused) {
    ctx_.SetBar(TProgressBar::Pages, std::min(ctx_.PagePosition() + pageCount, ctx_.PageMaximum()),
                ctx_.PageMaximum());
    return !ctx_.Guards.CheckPoint();
  }
  int position = 0;
  // The writers move position past the pictures they placed, so the loop ends once every picture
  // is on a page.
  for (int page = 1; position < plan.Count; ++page) {
    const int start = position;
    const std::string text =
        plan.Modern
            ? WriteModernThumbPage(position, page, pageCount, plan.List, plan.Options, plan.Extras)
            : WriteThumbTablePage(position, page, pageCount, plan.List, plan.Options);
    // An album's first page is still made, so that position moves on, but it is not written here.
    if (!AlbumPageIsFirst(plan, page) && !ctx_.WritePage(TablePagePath(plan, page), text))
      return false;
    ctx_.Advance(TProgressBar::Pages);
    if (ctx_.Guards.CheckPoint()) return false;
    if (position <= start) break;  // a writer that does not move on must not loop forever
  }
  // The folder's pictures and pages are made: what the next run may take.
  KeepFolderState(plan);
  return true;
}

bool TFolderMaker::WriteIndexAndFrameset(TFolderPlan& plan) {
  // Modern pages have no frameset: index.html is the first thumbnail page
  // and the page index lies beside it.
  const bool framed = Framed(plan);
  const std::string indexPath = PageIndexPath(plan);
  if (plan.Modern && !plan.Options.SiteAddress.empty())
    ctx_.Tally.Site.Pages.push_back(
        SitePageURL(plan.Options, plan.Options.SiteFolder, kPageIndexFileName));
  const std::string indexPage = plan.Modern ? WriteModernPageIndex(plan.List, plan.Options, plan.Extras)
                                            : WritePageIndexPage(plan.List, plan.Options);
  if (!ctx_.WritePage(indexPath, indexPage)) return false;
  // For modern pages, the start page is index.html, the first thumbnail page; otherwise it is the
  // page index, which a frameset below replaces.
  ctx_.GalleryStartPage = plan.Modern ? plan.OutputFolder + kStartPageFileName : indexPath;
  ctx_.Advance(TProgressBar::Pages);
  if (ctx_.Guards.CheckPoint()) return false;
  // Without a frameset, the page index is the folder's one start file and takes a single step of
  // the bar.
  if (!framed) return true;

  const std::string framesetPath = plan.OutputFolder + kStartPageFileName;
  if (!ctx_.WritePage(framesetPath, WriteFramesetPage(plan.Options))) return false;
  ctx_.GalleryStartPage = framesetPath;
  ctx_.Advance(TProgressBar::Pages);
  return !ctx_.Guards.CheckPoint();
}

bool TFolderMaker::WriteListAndOptions(TFolderPlan& plan) {
  const std::string listText = SaveToText(plan.List, TListForm::Igl, DefaultGeneratorText());
  // An empty list text counts as a failure, and nothing is written.
  if (listText.empty() ||
      !ctx_.WriteGalleryText(TIndexKind::List, plan.OutputFolder + kListFileName, listText))
    return false;
  std::string optionsText;
  // The options file is written only when the options could be saved to text.
  return plan.Options.SaveToText(optionsText) &&
         ctx_.WriteGalleryText(TIndexKind::Options, plan.OutputFolder + kOptionsFileName,
                               optionsText);
}

}  // namespace zelvora
