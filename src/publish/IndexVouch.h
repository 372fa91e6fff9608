#pragma once
// The gallery index as a voucher for the check before upload: a picture
// file whose record says it is still exactly as the run wrote it (size and
// time) decoded when it was written, at the size recorded, and need not be
// decoded again; thumbnails and display copies were written bare.

#include <string>

#include "generation/GalleryIndex.h"
#include "generation/RunFileSystem.h"
#include "publish/GalleryCheck.h"

namespace zelvora {

class TIndexVouch {
 public:
  // Opens the index of the gallery in folder when it has one (never makes
  // one); without it nothing is vouched for.
  explicit TIndexVouch(const std::string& folder);

  // For CheckGallery; valid while this object lives.
  TPictureVouch Vouch();

 private:
  std::optional<TVouchedPicture> Answer(const std::string& relative);

  std::string folder_;  // with a trailing separator
  TRealFileSystem fs_;
  TGalleryIndex index_;
};

}  // namespace zelvora
