// The names of the files a run writes, and the question asked before a
// first run replaces files of the user's own: both from the same helpers,
// so that the question covers every file the writers may write.
#include <memory>
#include <string>
#include <vector>

#include "gallery/AlbumLists.h"
#include "gallery/AlbumTree.h"
#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/PictureWork.h"
#include "generation/RunPlan.h"
#include "html/AlbumPages.h"
#include "html/ModernPages.h"
#include "texts/InterfaceTexts.h"
#include "util/DateValue.h"
#include "video/VideoKind.h"

namespace zelvora {

// The modern name needs the item and its page stem at the same index, so PageStems must hold an
// entry for every index asked for when Modern is set. The classic name needs only the item's
// number.
std::string TGenerationRun::ImagePagePath(const TRunPlan& plan, int index) const {
  const TImageGalleryItem& item = *plan.List.Items(index);
  return plan.OutputFolder +
         (plan.Modern
              ? ModernImagePageFileName(item, plan.PageStems[static_cast<std::size_t>(index)])
              : ImagePageFileName(item.Number));
}

// Page numbers start at 1, as FolderFiles passes them; the modern name also depends on the
// options.
std::string TGenerationRun::TablePagePath(const TRunPlan& plan, int page) const {
  return plan.OutputFolder +
         (plan.Modern ? ModernThumbPageFileName(page, plan.Options) : PageFileName(page));
}

bool TGenerationRun::Framed(const TRunPlan& plan) const {
  // Modern pages have no frameset: index.html is the first thumbnail page.
  return plan.Options.Framed_ThumbTablePage && !plan.Modern;
}

// Example: a classic gallery without frames gets kStartPageFileName here, and StartFiles adds no
// second one since Framed is false; a framed one gets kPageIndexFileName and its start page from
// StartFiles.
std::string TGenerationRun::PageIndexPath(const TRunPlan& plan) const {
  return plan.OutputFolder +
         (Framed(plan) || plan.Modern ? kPageIndexFileName : kStartPageFileName);
}

// Only the Path of each helper's result is kept: a task with just its index and file name and a
// default picture are enough to name each file, and nothing is made.
std::vector<std::string> TGenerationRun::FolderFiles(const TRunPlan& plan) const {
  std::vector<std::string> files;
  for (int i = 0; i < plan.Count; ++i) {
    // Prepared is read at the list's index, so it must be as long as Count; pictures not prepared
    // and entries that are no images give no files.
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
      // Captures the loop's index, task and picture by reference; each size yields one path, so a
      // picture adds one file per entry of kRowThumbHeights and of kDisplayWidths.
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
  const int pages = plan.List.PageCount(plan.PerPage);  // a walk over the whole list
  // With no pages counted the loop does not run and no table page is listed.
  for (int page = 1; page <= pages; ++page) files.push_back(TablePagePath(plan, page));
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

// The list and options files are always listed; the background goes in ThumbFolder, not
// OutputFolder, and only when BackgroundName gives a name.
std::vector<std::string> TGenerationRun::GalleryFiles(const TRunPlan& plan) const {
  std::vector<std::string> files = {plan.OutputFolder + kListFileName,
                                    plan.OutputFolder + kOptionsFileName};
  const std::string background = BackgroundName(plan);
  if (!background.empty()) files.push_back(plan.ThumbFolder + background);
  return files;
}

// The top gallery's own files come once; each album is then planned by itself, and one whose names
// or folders cannot be planned is left out while the rest are still listed. An album adds a start
// page under its own output folder, but no page index.
std::vector<std::string> TGenerationRun::AlbumFiles(const TRunPlan& top, const TAlbumTree& tree,
                                                    const TListPictures& pictures) {
  std::vector<std::string> files = GalleryFiles(top);
  for (int a = 0; a < static_cast<int>(tree.Albums.size()); ++a) {
    const std::unique_ptr<TAlbumPart> part = PlanAlbum(top, tree, pictures, a);
    if (!PrepareNames(*part->Plan) || !PlanFolders(*part->Plan)) continue;
    for (std::string& path : FolderFiles(*part->Plan)) files.push_back(std::move(path));
    files.push_back(part->Options.OutputFolder + kStartPageFileName);
  }
  return files;
}

std::vector<std::string> TGenerationRun::FolderPlanFiles(TImageGalleryList& list,
                                                         TGallerySet& options,
                                                         const TGenerationParams& params) {
  TRunPlan plan(list, options, params);
  plan.Modern = options.PageStyle == TPageStyle::Modern;
  // Nothing is listed when the plan cannot be made, so the replace question then finds nothing to
  // ask about.
  if (!PrepareNames(plan) || !PlanFolders(plan)) return {};
  std::vector<std::string> files = FolderFiles(plan);
  for (std::string& path : StartFiles(plan)) files.push_back(std::move(path));
  return files;
}

// options is taken by value, so what is done to it here never reaches the caller's set.
std::vector<std::string> TGenerationRun::PlannedFiles(TImageGalleryList& list,
                                                      TGallerySet options,
                                                      const TGenerationParams& params,
                                                      bool countMissing) {
  countMissing_ = countMissing;
  // The destructor clears countMissing_ on every way out, early empty returns included, so the
  // flag holds only while this call plans.
  struct TReset {
    bool& flag;
    ~TReset() { flag = false; }
  } reset{countMissing_};
  // The same galleries as Run makes: albums, a sorted copy, or the list.
  if (options.Albums == TAlbums::Folders) {
    TRunPlan top(list, options, params);
    top.Modern = options.PageStyle == TPageStyle::Modern;
    if (!PrepareNames(top) || !PlanFolders(top)) return {};
    const TListPictures pictures = ListPictures(list, true, Now());
    TAlbumTree tree = BuildAlbumTree(AlbumRootFolder(options.SourceFolder, pictures.Sources),
                                     pictures.Sources, options.SortBy, options.SortOrder);
    NameAlbumFolders(tree, options);
    return AlbumFiles(top, tree, pictures);
  }
  if (options.SortBy != TSortBy::List) {
    const TListPictures pictures = ListPictures(list, options.SortBy == TSortBy::Date, Now());
    // The sorted copy is a local; its list lives until FolderPlanFiles has returned plain path
    // strings.
    TListCopy copy = SortedCopy(list, options.SortBy, pictures, countMissing);
    return FolderPlanFiles(*copy.List, options, params);
  }
  return FolderPlanFiles(list, options, params);
}

// planned is called only when the writer does not already hold the gallery, so the list is built
// just when it may be asked about. Example: 23 existing files show the first 20, each with
// OutputFolder's length cut from its front, then a line (+3).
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
