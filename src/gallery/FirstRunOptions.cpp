/*
 * Writes the first-run constants into the home link, both JPEG qualities and the picture size
 * limits, leaving every other option untouched.
 */
#include "gallery/FirstRunOptions.h"

#include "gallery/GallerySet.h"

namespace zelvora {

void ApplyFirstRunControls(TGallerySet& options) {
  options.Navig_HomeURL = std::string(kFirstRunHomeURL);
  options.Thumb_JPEGQuality = kFirstRunJPEGQuality;
  options.Image_JPEGQuality = kFirstRunJPEGQuality;
  options.Image_MaxWidth = kFirstRunImageMaxWidth;
  options.Image_MaxHeight = kFirstRunImageMaxHeight;
}

}  // namespace zelvora
