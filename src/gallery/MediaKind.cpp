#include "gallery/MediaKind.h"

#include "imaging/ImageKind.h"
#include "video/VideoKind.h"

namespace zelvora {

bool IsGalleryMediaFile(std::string_view path, bool includeVideos) {
  return IsImageFile(path) || (includeVideos && IsVideoFile(path));
}

std::string GalleryFileMask(bool includeVideos) {
  std::string mask = ImageFileMask();
  if (includeVideos) mask.append(";").append(VideoFileMask());
  return mask;
}

}  // namespace zelvora
