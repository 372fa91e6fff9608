#pragma once
// Which folders a picture scan leaves out, so that a gallery written inside
// a photo folder is never read back as photos: the output folder and every
// folder that holds a gallery, each with its subtree. The wizard's step 1
// and zelvora-make follow this one rule.

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace zelvora {

class TGallerySet;

// True when folder holds a gallery written by Zelvora (GalleryOptions.gof
// beside ImageIndex.igl).
bool HoldsGallery(const std::string& folder);

class TScanExclusion {
 public:
  // startFolder is where the scan begins; gallery, when given, is the
  // gallery being made: its OutputFolder (empty: none yet) and its
  // thumbnail and picture URL paths.
  explicit TScanExclusion(const std::string& startFolder, const TGallerySet* gallery = nullptr);

  // True when the scan leaves folder, met below the start folder, out with
  // its subtree. The start folder's own pictures always count; when it is
  // the output folder or holds a gallery, only that gallery's thumbnail and
  // picture folders are left out.
  bool LeavesOut(const std::string& folder) const;

 private:
  using TFolderId = std::pair<dev_t, ino_t>;
  std::optional<TFolderId> output_;
  std::set<TFolderId> startGalleryParts_;
};

}  // namespace zelvora
