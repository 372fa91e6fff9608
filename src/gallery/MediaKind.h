#pragma once
// The files a gallery takes: pictures, and videos unless they are left out.

#include <memory>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"

namespace zelvora {

// A picture this program decodes (IsImageFile), or a video (IsVideoFile)
// when includeVideos.
bool IsGalleryMediaFile(std::string_view path, bool includeVideos);

// Those files' extensions as a file-chooser mask: the pictures' first, in
// their order, then the videos'.
std::string GalleryFileMask(bool includeVideos);

// What stands for the file on thumbnails and previews: the picture
// (LoadImageFile), or a video's poster (ReadVideoPoster). nullptr when it
// cannot be read.
std::unique_ptr<Bitmap> LoadMediaPicture(std::string_view path, TColor background = kColorWhite);

}  // namespace zelvora
