#pragma once
// The work on one video of a run before anything is written: its probe and
// poster, what is made of the poster (the thumbnail, the modern pages' row
// thumbnails and the poster file the pages show), and how its copy is made.
// The poster stands for the video wherever a picture would be shown.

#include <optional>
#include <string>

#include "generation/GalleryIndex.h"
#include "generation/PictureWork.h"
#include "html/VideoMarkup.h"
#include "imaging/DecodeResult.h"
#include "imaging/FitSize.h"
#include "video/VideoCopy.h"
#include "video/VideoProbe.h"

namespace zelvora {

class TGallerySet;

// Posters are seen as large as their video: a photo's quality.
inline constexpr int kPosterQuality = 85;

struct TPreparedVideo {
  // The poster's thumbnail and modern row thumbnails; ImageWidth x
  // ImageHeight is the size the copy plays at. HasThumbnail false: the
  // video cannot be read (Info.Problem says why).
  TPreparedPicture Picture;
  TVideoInfo Info;
  TVideoCopyPlan Plan;
  // The poster at the size the copy plays at.
  std::optional<std::string> PosterJpeg;
};

// The reason the run names for a video it could not read.
TDecodeResult UnreadableVideoReason(TVideoProblem problem);

// task.FileName is the video. Never throws.
TPreparedVideo PrepareVideo(const TPictureTask& task, const TGallerySet& options);

// The upright size a copy plays at: a converted copy is no longer than
// Video_MaxSize on its long side, with even sides as the encoder needs them;
// the others keep the video's own.
TPixelSize VideoPlayedSize(const TVideoInfo& info, TVideoCopyKind kind, int maxSize);

// What shapes a video copy and a poster file, as the gallery index compares
// them (see PictureFingerprint).
std::string VideoCopyFingerprint(TVideoCopyKind kind, const TGallerySet& options);
std::string PosterFingerprint(const TGallerySet& options);
// The status line's words for a copy of that kind with that many seconds
// of work left: a conversion says so.
std::string VideoTimeLeftText(double seconds, TVideoCopyKind kind);
// The index kind of a video copy: its own bytes, or converted.
TIndexKind VideoCopyIndexKind(TVideoCopyKind kind);

}  // namespace zelvora
