#pragma once
// One folder of a run as it is planned: its list, options and folders, and
// what its pictures got. The run plans it; the folder maker fills it in.

#include <memory>
#include <string>
#include <vector>

#include "gallery/AlbumLists.h"
#include "gallery/ImageGalleryList.h"
#include "generation/RunParams.h"
#include "html/ModernPages.h"
#include "util/PathUtils.h"

namespace zelvora {

// A name the run writes under in one of its folders: no path, no "..".
inline bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (IsPathDelimiter(c)) return false;
  return true;
}

// The stylesheet and script modern pages load, copied into each folder.
inline constexpr const char* kPageStyleFiles[] = {kModernStyleSheetName, kModernScriptName};

struct TFolderPlan {
  TFolderPlan(TImageGalleryList& list, TGallerySet& options, const TGenerationParams& params)
      : List(list), Options(options), Params(params) {}
  TImageGalleryList& List;
  TGallerySet& Options;
  const TGenerationParams& Params;
  // The list takes the options' rename mask, or none when pictures keep
  // their names.
  void TakeRenameMask() {
    List.RenameMask = Options.RenameImages ? Options.RenameImageMask : std::string();
  }
  int PerPage = 1;
  int Count = 0;
  // The pictures the naming took: an entry whose file has gone keeps
  // stale names and gets nothing.
  std::vector<bool> Prepared;
  int ExistingPictures = 0;
  std::string OutputFolder, ThumbFolder, ImageFolder;
  bool CopyImages = false;
  bool Modern = false;
  // Modern pages: what each picture got beyond its entry, and the names of
  // their pages, by list index.
  TPictureExtrasTable Extras;
  std::vector<std::string> PageStems;
  // The options' fingerprint of each kind of picture file, made once while
  // the plan's pictures are written.
  mutable std::vector<std::string> Fingerprints;
  // The folder taken as the last run left it: its
  // pictures, picture pages and thumbnail pages are not made again. Else
  // the digest of its input, for the state it leaves.
  bool Reused = false;
  std::string Digest;

  // A picture the run published: found, read and given its thumbnail.
  bool Shown(int index) const {
    const TImageGalleryItem* item = List.Items(index);
    return item != nullptr && item->IsImage() && Prepared[static_cast<std::size_t>(index)] &&
           !item->Unreadable();
  }
};

// One album's folder in a gallery of albums: its own options, list and plan.
struct TAlbumPart {
  TGallerySet Options;
  TListCopy Own;
  std::unique_ptr<TFolderPlan> Plan;
};

// What the pages are written from: the plan itself when the run published
// every picture it took, else a plan over a copy of its list that leaves
// out the pictures that could not be read, so that no page or link leads to
// a file that was never made and the numbers run on without gaps.
struct TPagesPlan {
  explicit TPagesPlan(TFolderPlan& plan);
  TFolderPlan& Plan() { return own ? *own : whole; }
  int ShownPictures = 0;
  // The pictures' numbers and pages as the pages give them, into the
  // whole plan's list.
  void CopyBack();

  TFolderPlan& whole;
  TListCopy copy;
  std::unique_ptr<TFolderPlan> own;
};

}  // namespace zelvora
