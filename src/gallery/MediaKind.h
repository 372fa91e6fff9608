#pragma once
// The files a gallery takes: pictures, and videos unless they are left out.

#include <string>
#include <string_view>

namespace zelvora {

// A picture this program decodes (IsImageFile), or a video (IsVideoFile)
// when includeVideos.
bool IsGalleryMediaFile(std::string_view path, bool includeVideos);

// Those files' extensions as a file-chooser mask: the pictures' first, in
// their order, then the videos'.
std::string GalleryFileMask(bool includeVideos);

}  // namespace zelvora
