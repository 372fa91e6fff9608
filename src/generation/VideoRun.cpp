// The run's videos: each is probed and its poster read on the run's thread,
// its copy made there too (one conversion at a time, FFmpeg's own threads
// inside it) while the picture pipeline goes on preparing the pictures
// after it. Every file goes through the gallery writer, so a copy that is
// still what this run would make is left alone: a stopped run resumes.

#include <chrono>
#include <string>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/RunPlan.h"
#include "generation/VideoWork.h"
#include "util/PathUtils.h"
#include "video/VideoCopy.h"

namespace zelvora {

std::string TGenerationRun::PosterPath(const TRunPlan& plan, const TImageGalleryItem& item) {
  return IncludeTrailingBackslash(plan.ThumbFolder + kPosterFolderName) + item.ThumbName;
}

bool TGenerationRun::WriteVideo(TRunPlan& plan, TImageGalleryItem& item,
                                const TPictureTask& task) {
  if (!plan.Prepared[static_cast<std::size_t>(task.Index)]) return true;
  TPreparedVideo video = PrepareVideo(task, plan.Options);
  if (!video.Picture.HasThumbnail) {  // named with the pictures that cannot be read
    item.Decoded = UnreadableVideoReason(video.Info.Problem);
    return true;
  }
  if (!IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName)) {
    guards_.ShowWriteError();
    return false;
  }
  const TPreparedPicture& picture = video.Picture;
  item.VideoSeconds = video.Info.Seconds;

  // The copy first: a video that cannot be copied gets no other file.
  if (plan.CopyImages) {
    TGalleryFile copy = PictureFile(plan, task, picture, VideoCopyIndexKind(video.Plan.Kind),
                                    plan.ImageFolder + item.ImageName, picture.ImageWidth,
                                    picture.ImageHeight);
    copy.Fingerprint = VideoCopyFingerprint(video.Plan.Kind, plan.Options);
    const bool asIs = video.Plan.Kind == TVideoCopyKind::AsIs;
    TVideoProblem problem = TVideoProblem::None;
    const TPut put = writer_.PutFile(copy, AskReplace(), [&] {
      if (asIs) return guards_.CopyFileGuarded(task.FileName, copy.Path, true, true);
      problem = CopyVideo(plan, task.FileName, copy.Path, video.Plan.Kind);
      return problem == TVideoProblem::None;
    });
    RestoreThumbnailBar();
    if (put == TPut::Failed) {
      // A guarded copy has told its failure; an abort needs no word.
      if (asIs || problem == TVideoProblem::Cancelled || guards_.AbortRequested()) return false;
      if (problem == TVideoProblem::WriteFailed) {
        guards_.ShowWriteError();
        return false;
      }
      item.Decoded = TDecodeResult::Unsupported;  // probed, but it cannot be put in a copy
      item.VideoSeconds = 0;
      return true;
    }
    if (!Accepted(put) || overwriteAnswer_ == kOverwriteCancelled) return false;
    item.FileSize = PutFileSize(copy.Path);
  }

  if (!PutThumbnail(plan, item, task, picture)) return false;
  TGalleryFile poster = PictureFile(plan, task, picture, TIndexKind::DisplayCopy,
                                    PosterPath(plan, item), picture.ImageWidth,
                                    picture.ImageHeight);
  poster.Fingerprint = PosterFingerprint(plan.Options);
  if (!PutJpegInItsFolder(poster, video.PosterJpeg, picture.ImageWidth, picture.ImageHeight))
    return false;

  return !plan.Modern || WriteModernPictureFiles(plan, task.Index, task, picture);
}

TVideoProblem TGenerationRun::CopyVideo(const TRunPlan& plan, const std::string& source,
                                        const std::string& target, TVideoCopyKind kind) {
  TVideoCopyOptions options;
  options.MaxSize = plan.Options.Video_MaxSize;
  options.RemoveLocation = plan.Options.Image_RemoveLocation;
  // The picture bar follows the copy in thousandths.
  constexpr int kSteps = 1000;
  const auto started = std::chrono::steady_clock::now();
  host_.SetProgress(TProgressBar::Thumbnails, 0, kSteps);
  int shown = 0;
  options.Progress = [&](double done) {
    const int step = static_cast<int>(done * kSteps);
    if (step <= shown) return;
    shown = step;
    host_.SetProgress(TProgressBar::Thumbnails, step, kSteps);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A guess from the first few seconds says little.
    if (done > 0.02 && seconds > 2) host_.SetStatus(VideoTimeLeftText(seconds * (1 - done) / done));
  };
  // Freeze holds the copy where it is; Abort ends it, leaving no file.
  // The buttons set their flags at once; the host's events are let run
  // every tenth of a second, as often as a picture's check point would,
  // and once as the copy begins, so that a short one can be stopped too.
  auto lastEvents = started - std::chrono::seconds(1);
  options.Stop = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (guards_.Paused() || guards_.AbortRequested() ||
        now - lastEvents > std::chrono::milliseconds(100)) {
      lastEvents = now;
      return guards_.CheckPoint();
    }
    return false;
  };
  const TVideoProblem problem = WriteVideoCopy(source, target, kind, options);
  host_.SetStatus({});
  return problem;
}

void TGenerationRun::RestoreThumbnailBar() {
  host_.SetProgress(TProgressBar::Thumbnails, thumbPosition_, thumbMaximum_);
}

}  // namespace zelvora
