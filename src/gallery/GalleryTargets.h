#pragma once
// Where a gallery run puts the pictures and thumbnails it writes, as the
// list's name preparation needs to know it: names are chosen so that no
// file of the run lands on a picture of the list, and so that no two
// files of the run share a name in one folder.

#include <cstdint>
#include <functional>
#include <string>

#include "imaging/ImageKind.h"
#include "util/DateValue.h"

namespace zelvora {

// A picture's file as naming needs it: there (and not a folder), its size
// and modification date.
struct TSourceFacts {
  bool Exists = false;
  std::int64_t Size = -1;
  TDateTime Date = 0;
};

class TGallerySet;

struct TNameTargets {
  // Folder of the copied, converted or reduced pictures; empty when
  // pictures are not copied.
  std::string ImageFolder;
  // Folder of the thumbnails; empty when not known (no check is made).
  std::string ThumbFolder;
  // Pictures browsers cannot show are written as JPEG: their gallery names
  // end in ".jpg" from the start.
  bool ConvertWebIncompatible = false;
  // Large pictures may be reduced and then written as JPEG under their
  // name with ".jpg": that name must be free as well.
  bool MayReduce = false;
  // The extension a video's copy gets (".mp4" for a converted clip), or
  // empty for the video's own; empty: videos keep theirs.
  std::function<std::string(const std::string& path)> VideoExtension;
  // Every listed picture counts as found, whether its file is there or not:
  // naming what an earlier run made of a list whose pictures may have gone.
  bool CountMissing = false;
  // How the run looks at a picture's file, and at the kind its bytes show,
  // so that each file is looked at once per run; empty: on disk.
  std::function<TSourceFacts(const std::string& path)> Facts;
  std::function<TContentsKind(const std::string& path)> Contents;
};

// The folders a run derives from the options: the output folder with
// Thumb_URLPath and Image_URLPath below it ("/" read as the separator).
// copyImages and convertToJPEG are the run's "Copy source images" and
// "Convert Web-incompatible images to JPEG" boxes.
// Of Thumb_URLPath and Image_URLPath (the latter only where pictures are
// copied), the key of the first whose folder would not lie inside the
// output folder (an absolute path, a drive, a name ".."); empty when both
// stay inside.
std::string URLPathLeavingGallery(const TGallerySet& options);

TNameTargets NameTargetsFor(const TGallerySet& options, bool copyImages, bool convertToJPEG);

}  // namespace zelvora
