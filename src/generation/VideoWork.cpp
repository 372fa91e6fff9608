#include "generation/VideoWork.h"

#include <exception>

#include "gallery/GallerySet.h"
#include "imaging/JpegWriter.h"
#include "imaging/Resample.h"
#include "texts/InterfaceTexts.h"
#include "texts/StepTexts.h"
#include "video/VideoPoster.h"

namespace zelvora {

TPixelSize VideoPlayedSize(const TVideoInfo& info, TVideoCopyKind kind, int maxSize) {
  if (kind != TVideoCopyKind::Convert)
    return {info.DisplayWidth(), info.DisplayHeight()};
  // The encoder's own rule, on the frames as stored; the turn comes after.
  const TPixelSize frames = ConvertedFrameSize(info.Width, info.Height, maxSize);
  return info.Rotation % 180 ? TPixelSize{frames.Height, frames.Width} : frames;
}

std::string VideoCopyFingerprint(TVideoCopyKind kind, const TGallerySet& options) {
  const std::string place = options.Image_RemoveLocation ? ";no place" : "";
  switch (kind) {
    case TVideoCopyKind::Remux:
      return "video;remux" + place;
    case TVideoCopyKind::Convert:
      return "video;" + VideoEncodingName() + ";max size=" + std::to_string(options.Video_MaxSize) +
             place;
    case TVideoCopyKind::AsIs:
      break;
  }
  return "video;as is";
}

std::string PosterFingerprint(const TGallerySet& options) {
  return "poster;quality=" + std::to_string(kPosterQuality) +
         ";max size=" + std::to_string(options.Video_MaxSize) +
         ";convert=" + std::string(VideoConvertName(options.Video_Convert));
}

std::string VideoTimeLeftText(double seconds, TVideoCopyKind kind) {
  const int words = kind == TVideoCopyKind::Convert ? TextId::VideoConvertTimeLeft : TextId::VideoTimeLeft;
  return InterfaceText(words) + " " + FormatVideoDuration(seconds);
}

TIndexKind VideoCopyIndexKind(TVideoCopyKind kind) {
  return kind == TVideoCopyKind::Convert ? TIndexKind::Converted : TIndexKind::Copy;
}

TDecodeResult UnreadableVideoReason(TVideoProblem problem) {
  switch (problem) {
    case TVideoProblem::NotAVideo:
      return TDecodeResult::NotAPicture;
    case TVideoProblem::TooLarge:
    case TVideoProblem::TooLong:
      return TDecodeResult::TooLarge;
    case TVideoProblem::CannotConvert:
    case TVideoProblem::NoVideoSupport:
      return TDecodeResult::Unsupported;
    default:  // no picture in it, no length, a turn or a rate that is no such thing
      return TDecodeResult::Damaged;
  }
}

TPreparedVideo PrepareVideo(const TPictureTask& task, const TGallerySet& options) {
  TPreparedVideo video;
  try {
    TVideoPoster poster = ReadVideoPoster(task.FileName);
    video.Info = poster.Info;
    if (!poster.Picture || poster.Picture->Width() <= 0) {
      if (video.Info.Ok()) video.Info.Problem = TVideoProblem::NoPicture;
      return video;
    }
    video.Plan = PlanVideoCopy(video.Info, options.Video_Convert);
    // A file copied as it is would keep its place: it is remuxed into a
    // fresh file of its own kind instead, streams untouched.
    if (video.Plan.Kind == TVideoCopyKind::AsIs && options.Image_RemoveLocation && video.Info.HasLocation)
      video.Plan.Kind = TVideoCopyKind::Remux;

    // The poster is the video's picture, published as it is: never reduced
    // like a photo, never written as a JPEG copy of the video.
    TGallerySet posterOptions = options;
    posterOptions.Image_ResizeSrcImages = false;
    TPictureTask posterTask = task;
    posterTask.CopyImages = false;
    TPictureWorkspace workspace;
    workspace.Picture = std::move(*poster.Picture);
    poster.Picture.reset();
    video.Picture = FinishPicture(posterTask, posterOptions, workspace);
    if (!video.Picture.HasThumbnail) return video;

    const TPixelSize played = VideoPlayedSize(video.Info, video.Plan.Kind, options.Video_MaxSize);
    video.Picture.ImageWidth = played.Width;
    video.Picture.ImageHeight = played.Height;
    const Bitmap& frame = workspace.Picture;
    if (frame.Width() == played.Width && frame.Height() == played.Height) {
      video.PosterJpeg = EncodeBitmapAsJPEG(frame, kPosterQuality, true);
    } else {
      Bitmap scaled;
      if (ResampleExact(&frame, &scaled, played.Width, played.Height))
        video.PosterJpeg = EncodeBitmapAsJPEG(scaled, kPosterQuality, true);
    }
  } catch (const std::exception&) {
    // Memory ran out: the video is passed over like one that cannot be read.
    video.Picture = TPreparedPicture();
  }
  return video;
}

}  // namespace zelvora
