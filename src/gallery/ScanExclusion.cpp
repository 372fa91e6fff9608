/*
 * Identifies folders by the device and inode that stat reports, so a folder is recognised whatever
 * path or link leads to it. The constructor records the output folder's identity. When the start
 * folder is that output folder or holds a gallery, it also records the thumbnail and picture
 * subfolders named by the URL paths. These come from the start folder's written options and, for
 * the output folder, from the gallery being made. LeavesOut matches a folder against these
 * identities and also checks whether the folder holds a gallery itself.
 */
#include "gallery/ScanExclusion.h"

#include <sys/stat.h>

#include <vector>

#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

std::optional<std::pair<dev_t, ino_t>> FolderIdOf(const std::string& path) {
  struct stat info {};
  // stat follows links; a path that is missing or is not a folder has no identity.
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return std::pair{info.st_dev, info.st_ino};
}

// The folder a gallery's URL path names inside it, or nothing when the path
// is empty (the gallery folder itself) or leads out of it.
std::optional<std::string> SubfolderOf(const std::string& folder, const std::string& urlPath) {
  const std::string relative = ExcludeTrailingDelimiters(urlPath);
  // Absolute paths and any ".." component are refused, as in "../thumbs" or "a/../b", so these
  // paths never name a folder outside the gallery.
  if (relative.empty() || relative.front() == '/' || relative == ".." ||
      relative.starts_with("../") || relative.find("/../") != std::string::npos ||
      relative.ends_with("/.."))
    return std::nullopt;
  return JoinPath(folder, relative);
}

}  // namespace

bool HoldsGallery(const std::string& folder) {
  return FileExists(JoinPath(folder, kOptionsFileName)) &&
         FileExists(JoinPath(folder, kListFileName));
}

TScanExclusion::TScanExclusion(const std::string& startFolder, const TGallerySet* gallery) {
  const std::string start = ExcludeTrailingDelimiters(startFolder);
  if (gallery && !gallery->OutputFolder.empty())
    output_ = FolderIdOf(ExcludeTrailingDelimiters(gallery->OutputFolder));
  const bool startIsOutput = output_ && FolderIdOf(start) == output_;
  if (!startIsOutput && !HoldsGallery(start)) return;

  // The start folder is a gallery: its pictures count, the gallery's
  // thumbnails and copies do not.
  std::vector<std::string> urlPaths;
  TGallerySet written;
  if (written.LoadFromFile(JoinPath(start, kOptionsFileName))) {
    urlPaths.push_back(written.Thumb_URLPath);
    urlPaths.push_back(written.Image_URLPath);
  }
  if (startIsOutput) {
    urlPaths.push_back(gallery->Thumb_URLPath);
    urlPaths.push_back(gallery->Image_URLPath);
  }
  for (const std::string& urlPath : urlPaths) {
    const std::optional<std::string> sub = SubfolderOf(start, urlPath);
    if (!sub) continue;
    if (const std::optional<TFolderId> id = FolderIdOf(*sub)) startGalleryParts_.insert(*id);
  }
}

bool TScanExclusion::LeavesOut(const std::string& folder) const {
  const std::optional<TFolderId> id = FolderIdOf(folder);
  // A folder that cannot be stat'ed is never left out.
  if (!id) return false;
  return id == output_ || startGalleryParts_.count(*id) > 0 || HoldsGallery(folder);
}

}  // namespace zelvora
