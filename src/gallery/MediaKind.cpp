/*
 * Decides which files a gallery accepts and what picture stands for each one. Videos are accepted,
 * and added to the mask, only when includeVideos is set, and a video is shown by its poster rather
 * than decoded as an image.
 */
#include "gallery/MediaKind.h"

#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "video/VideoKind.h"
#include "video/VideoPoster.h"

namespace zelvora {

bool IsGalleryMediaFile(std::string_view path, bool includeVideos) {
  return IsImageFile(path) || (includeVideos && IsVideoFile(path));
}

std::string GalleryFileMask(bool includeVideos) {
  std::string mask = ImageFileMask();
  if (includeVideos) mask.append(";").append(VideoFileMask());
  return mask;
}

std::unique_ptr<Bitmap> LoadMediaPicture(std::string_view path, TColor background) {
  if (IsVideoFile(path)) return ReadVideoPoster(path).Picture;
  return LoadImageFile(path, background);
}

}  // namespace zelvora
