// The run's texts: a page for each picture (made a slice at a time on
// several threads), the thumbnail pages, the page index and frameset, and
// the list and options every gallery leaves.
#include <algorithm>
#include <string>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ListFiles.h"
#include "generation/GenerationRun.h"
#include "generation/RunPlan.h"
#include "html/HtmlHelpers.h"
#include "html/ImagePages.h"
#include "html/ModernPages.h"
#include "html/PageIndex.h"
#include "html/ThumbTablePages.h"
#include "texts/InterfaceTexts.h"
#include "util/ParallelRanges.h"

namespace zelvora {

bool TGenerationRun::WriteGalleryText(TIndexKind kind, const std::string& path,
                                      const std::string& text) {
  return Accepted(writer_.PutText(kind, path, text,
                                  [this](const std::string& p, const std::string& t) {
                                    return guards_.WriteTextFileGuarded(p, t, true, true);
                                  }));
}

bool TGenerationRun::WritePage(const std::string& path, const std::string& page) {
  // A page writer that failed gives no page: nothing is written in its
  // place, and the run stops saying which page it could not make.
  if (page.empty()) {
    host_.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                      InterfaceText(TextId::PageNotMade) + "\n" + path);
    return false;
  }
  return WriteGalleryText(TIndexKind::Page, path, page);
}

bool TGenerationRun::WriteImagePages(TRunPlan& plan) {
  TImageGalleryList& list = plan.List;
  pageMaximum_ = (plan.Options.Framed_ThumbTablePage && !plan.Modern ? 1 : 0) +
                 list.PageCount(plan.PerPage) +
                 list.ImageCount() + 1;
  pagePosition_ = plan.Reused ? list.ImageCount() : 0;
  host_.SetProgress(TProgressBar::Pages, pagePosition_, pageMaximum_);
  if (plan.Reused) return !guards_.CheckPoint();

  auto hasPage = [&](int i) {
    return plan.Prepared[static_cast<std::size_t>(i)] && list.IsImage(i) &&
           HasPicturePage(list.Items(i)->ImageName);
  };
  // Each page is made of the list and the options alone: a slice of them
  // is made on several threads, then written in order.
  constexpr int kSlice = 1024;
  constexpr std::size_t kPagesPerThread = 64;
  std::vector<std::string> pages(static_cast<std::size_t>(std::min(kSlice, plan.Count)));
  for (int start = 0; start < plan.Count; start += kSlice) {
    const int end = std::min(plan.Count, start + kSlice);
    ForRangesInParallel(static_cast<std::size_t>(end - start), kPagesPerThread,
                        [&](std::size_t begin, std::size_t stop) {
                          for (std::size_t k = begin; k < stop; ++k) {
                            const int i = start + static_cast<int>(k);
                            pages[k] = !hasPage(i)    ? std::string()
                                       : plan.Modern ? WriteModernImagePage(i, list, plan.Options,
                                                                            plan.Extras)
                                                     : WriteImagePage(i, list, plan.Options);
                          }
                        });
    for (int i = start; i < end; ++i) {
      if (hasPage(i) && !WritePage(ImagePagePath(plan, i), pages[static_cast<std::size_t>(i - start)]))
        return false;
      // The bar counts every picture: one copied as it is gets no page of
      // its own, and the bar must still reach its end.
      if (list.IsImage(i)) Advance(TProgressBar::Pages);
      if (guards_.CheckPoint()) return false;
    }
  }
  return true;
}

bool TGenerationRun::WriteTablePages(TRunPlan& plan) {
  const int pageCount = plan.List.PageCount(plan.PerPage);
  if (plan.Reused) {
    pagePosition_ = std::min(pagePosition_ + pageCount, pageMaximum_);
    host_.SetProgress(TProgressBar::Pages, pagePosition_, pageMaximum_);
    return !guards_.CheckPoint();
  }
  int position = 0;
  for (int page = 1; position < plan.Count; ++page) {
    const int start = position;
    const std::string text =
        plan.Modern
            ? WriteModernThumbPage(position, page, pageCount, plan.List, plan.Options, plan.Extras)
            : WriteThumbTablePage(position, page, pageCount, plan.List, plan.Options);
    if (!WritePage(TablePagePath(plan, page), text)) return false;
    Advance(TProgressBar::Pages);
    if (guards_.CheckPoint()) return false;
    if (position <= start) break;  // a writer that does not move on must not loop forever
  }
  // The folder's pictures and pages are made: what the next run may take.
  KeepFolderState(plan);
  return true;
}

bool TGenerationRun::WriteIndexAndFrameset(TRunPlan& plan) {
  // Modern pages have no frameset: index.html is the first thumbnail page
  // and the page index lies beside it.
  const bool framed = Framed(plan);
  const std::string indexPath = PageIndexPath(plan);
  const std::string indexPage = plan.Modern ? WriteModernPageIndex(plan.List, plan.Options)
                                            : WritePageIndexPage(plan.List, plan.Options);
  if (!WritePage(indexPath, indexPage)) return false;
  galleryStartPage_ = plan.Modern ? plan.OutputFolder + kStartPageFileName : indexPath;
  Advance(TProgressBar::Pages);
  if (guards_.CheckPoint()) return false;
  if (!framed) return true;

  const std::string framesetPath = plan.OutputFolder + kStartPageFileName;
  if (!WritePage(framesetPath, WriteFramesetPage(plan.Options))) return false;
  galleryStartPage_ = framesetPath;
  Advance(TProgressBar::Pages);
  return !guards_.CheckPoint();
}

bool TGenerationRun::WriteListAndOptions(TRunPlan& plan) {
  const std::string listText = SaveToText(plan.List, TListForm::Igl, DefaultGeneratorText());
  if (listText.empty() ||
      !WriteGalleryText(TIndexKind::List, plan.OutputFolder + kListFileName, listText))
    return false;
  std::string optionsText;
  return plan.Options.SaveToText(optionsText) &&
         WriteGalleryText(TIndexKind::Options, plan.OutputFolder + kOptionsFileName, optionsText);
}

}  // namespace zelvora
