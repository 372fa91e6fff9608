// The names of the files a run writes, and the question asked before a
// first run replaces files of the user's own: both from the same helpers,
// so that the question covers every file the writers may write.
#include <string>
#include <vector>

#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/PictureWork.h"
#include "generation/RunPlan.h"
#include "html/ModernPages.h"
#include "texts/InterfaceTexts.h"
#include "video/VideoKind.h"

namespace zelvora {

std::string TGenerationRun::ImagePagePath(const TRunPlan& plan, int index) const {
  const TImageGalleryItem& item = *plan.List.Items(index);
  return plan.OutputFolder +
         (plan.Modern
              ? ModernImagePageFileName(item, plan.PageStems[static_cast<std::size_t>(index)])
              : ImagePageFileName(item.Number));
}

std::string TGenerationRun::TablePagePath(const TRunPlan& plan, int page) const {
  return plan.OutputFolder +
         (plan.Modern ? ModernThumbPageFileName(page, plan.Options) : PageFileName(page));
}

bool TGenerationRun::Framed(const TRunPlan& plan) const {
  // Modern pages have no frameset: index.html is the first thumbnail page.
  return plan.Options.Framed_ThumbTablePage && !plan.Modern;
}

std::string TGenerationRun::PageIndexPath(const TRunPlan& plan) const {
  return plan.OutputFolder +
         (Framed(plan) || plan.Modern ? kPageIndexFileName : kStartPageFileName);
}

std::vector<std::string> TGenerationRun::FolderFiles(const TRunPlan& plan) const {
  std::vector<std::string> files;
  for (int i = 0; i < plan.Count; ++i) {
    if (!plan.Prepared[static_cast<std::size_t>(i)] || !plan.List.IsImage(i)) continue;
    const TImageGalleryItem& item = *plan.List.Items(i);
    TPictureTask task;
    task.Index = i;
    task.FileName = item.FileName;
    TPreparedPicture picture;
    files.push_back(ThumbnailFile(plan, item, task, picture).Path);
    if (IsVideoFile(item.FileName)) files.push_back(PosterPath(plan, item));
    if (plan.CopyImages) {
      // Under its own name, and as a JPEG should it be converted or reduced;
      // a copy that is its own picture replaces nothing.
      for (const bool asJpeg : {false, true}) {
        picture.WriteCopyAsJpeg = asJpeg;
        const std::string copy = CopyFile(plan, item, task, picture).Path;
        if (copy != item.FileName) files.push_back(copy);
      }
    }
    if (plan.Modern) {
      auto add = [&](TModernCopyKind kind, int size) {
        TModernCopy copy;
        copy.Kind = kind;
        copy.Size = size;
        files.push_back(ModernCopyFile(plan, i, task, picture, copy).Path);
      };
      for (const int height : kRowThumbHeights) add(TModernCopyKind::RowThumb, height);
      for (const int width : kDisplayWidths) add(TModernCopyKind::Display, width);
    }
    files.push_back(ImagePagePath(plan, i));
  }
  for (int page = 1; page <= plan.List.PageCount(plan.PerPage); ++page)
    files.push_back(TablePagePath(plan, page));
  if (plan.Modern)
    for (const char* name : kPageStyleFiles) files.push_back(plan.OutputFolder + name);
  return files;
}

std::vector<std::string> TGenerationRun::StartFiles(const TRunPlan& plan) const {
  std::vector<std::string> files = GalleryFiles(plan);
  files.push_back(PageIndexPath(plan));
  if (Framed(plan)) files.push_back(plan.OutputFolder + kStartPageFileName);
  return files;
}

std::vector<std::string> TGenerationRun::GalleryFiles(const TRunPlan& plan) const {
  std::vector<std::string> files = {plan.OutputFolder + kListFileName,
                                    plan.OutputFolder + kOptionsFileName};
  const std::string background = BackgroundName(plan);
  if (!background.empty()) files.push_back(plan.ThumbFolder + background);
  return files;
}

bool TGenerationRun::MayReplaceFilesHere(
    const TRunPlan& plan, const std::function<std::vector<std::string>()>& planned) {
  if (writer_.HoldsGallery()) return true;
  const std::vector<std::string> existing = writer_.ExistingFiles(planned());
  if (existing.empty()) return true;
  constexpr std::size_t kNamed = 20;  // a message box shows no more
  std::string text = InterfaceText(TextId::ForeignFilesInFolder) + "\n";
  for (std::size_t i = 0; i < existing.size() && i < kNamed; ++i)
    text += existing[i].substr(plan.OutputFolder.size()) + "\n";
  if (existing.size() > kNamed) text += "(+" + std::to_string(existing.size() - kNamed) + ")\n";
  text += InterfaceText(TextId::ReplaceForeignFiles);
  if (!host_.ConfirmReplaceFiles(existing, "Confirm", text)) {
    writer_.Withdraw();
    return false;
  }
  // Agreed to once for all of them: none is asked about again.
  overwriteAnswer_ = kOverwriteAlways;
  return true;
}

}  // namespace zelvora
