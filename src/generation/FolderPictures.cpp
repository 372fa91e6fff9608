// The pictures of a folder: each loaded and scaled (on worker threads,
// unless the index vouches for its files) and its files put in list order;
// videos probed, their posters read and their copies made on this thread,
// one conversion at a time, while the pipeline goes on preparing the
// pictures after them. Every file goes through the gallery writer, so a
// file that is still what this run would make is left alone.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderMaker.h"
#include "generation/PicturePipeline.h"
#include "generation/PictureWork.h"
#include "generation/VideoWork.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "imaging/ExifCaption.h"
#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "imaging/PhotoWords.h"
#include "util/PathUtils.h"
#include "video/VideoCopy.h"
#include "video/VideoKind.h"

namespace zelvora {

bool TFolderMaker::WritePictures(TFolderPlan& plan) {
  plan.Fingerprints.clear();
  ctx_.SetBar(TProgressBar::Thumbnails, plan.Reused ? plan.Count : 0, plan.Count);
  if (plan.Reused) return !ctx_.Guards.CheckPoint();
  BeginFolderState(plan);

  // Workers may load and scale the next pictures while this thread writes
  // the current one; files are written here only, in list order.
  // A picture whose files the index vouches for is not loaded at all.
  std::vector<TPictureTask> tasks;
  // Held apart: a prepared picture is large, and a first run knows none.
  std::vector<std::unique_ptr<TPreparedPicture>> known;
  // Sized once: grown step by step, a list of 100,000 pictures would hold
  // both the old and the new array at its last step.
  tasks.reserve(static_cast<std::size_t>(plan.Count));
  known.reserve(static_cast<std::size_t>(plan.Count));
  for (int i = 0; i < plan.Count; ++i) {
    if (!plan.List.IsImage(i)) continue;
    TPictureTask task;
    task.Index = i;
    task.FileName = plan.List.Items(i)->FileName;
    task.Load = plan.Prepared[static_cast<std::size_t>(i)];
    task.CopyImages = plan.CopyImages;
    task.ConvertToJPEG = plan.Params.ConvertToJPEG;
    task.WebCompatible = plan.CopyImages
                             ? task.Load && ctx_.Looks.Contents(task.FileName).WebCompatible
                             : IsWebCompatibleImage(task.FileName);
    task.Background = ColorRGB(plan.Options.HTMLPage_BGColor);
    // Modern pages of pictures published as they are need no full decode.
    task.QuickDecode = plan.Modern && !MayReduce(plan.Options);
    task.ThumbBox = std::max(plan.Options.Thumb_MaxWidth, plan.Options.Thumb_MaxHeight);
    if (task.Load) task.SourceStamp = ctx_.Looks.SourceStamp(task.FileName);
    // Videos are this thread's work, not the pipeline's.
    const bool video = IsVideoFile(task.FileName);
    std::optional<TPreparedPicture> found;
    if (task.Load && !video) found = KnownPicture(plan, *plan.List.Items(i), task, false);
    known.push_back(found ? std::make_unique<TPreparedPicture>(std::move(*found)) : nullptr);
    if (known.back() || video) task.Load = false;
    tasks.push_back(std::move(task));
  }
  const int jobs = plan.Params.Jobs > 0 ? plan.Params.Jobs : DefaultJobCount();
  TPicturePipeline pipeline(std::move(tasks), plan.Options, jobs, [this] {
    return ctx_.Guards.Paused() || ctx_.Guards.AbortRequested();
  });

  std::size_t next = 0;
  for (int i = 0; i < plan.Count; ++i) {
    if (TImageGalleryItem* item = plan.List.IsImage(i) ? plan.List.Items(i) : nullptr) {
      // These sizes stay when the picture cannot be read.
      item->ThumbWidth = plan.Options.Thumb_MaxWidth;
      item->ThumbHeight = plan.Options.Thumb_MaxHeight;
      item->ImageWidth = plan.Options.Image_MaxWidth;
      item->ImageHeight = plan.Options.Image_MaxHeight;
      item->Decoded = TDecodeResult::Whole;
      item->VideoSeconds = 0;
      const std::size_t k = next++;
      TPreparedPicture picture = pipeline.Take(k);
      if (known[k]) picture = std::move(*known[k]);
      const TPictureTask& task = pipeline.Task(k);
      if (IsVideoFile(task.FileName)
              ? !WriteVideo(plan, *item, task)
              : !WritePicture(plan, *item, task, std::move(picture), known[k] != nullptr))
        return false;
    }
    ctx_.Advance(TProgressBar::Thumbnails);
    if (ctx_.Guards.CheckPoint()) return false;
  }
  return true;
}

bool TFolderMaker::WritePicture(TFolderPlan& plan, TImageGalleryItem& item,
                                const TPictureTask& task, TPreparedPicture picture, bool known) {
  if (!picture.HasThumbnail) {  // unreadable: no thumbnail, no copy
    if (task.Load)
      item.Decoded = HasPicture(picture.Decoded) ? TDecodeResult::Damaged : picture.Decoded;
    return true;
  }
  item.Decoded = known ? TDecodeResult::Whole : picture.Decoded;
  if (!IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName)) {
    ctx_.Guards.ShowWriteError();
    return false;
  }
  if (known && (plan.Modern ? KnownPicture(plan, item, task, true).has_value()
                            : KnownOnDisk(plan, item, task, picture))) {
    picture.Verified = true;
  } else if (known) {
    // A file changed, or was never as the index says: the picture is made
    // after all.
    TPictureTask load = task;
    load.Load = true;
    TPictureWorkspace workspace;
    picture = PreparePicture(load, plan.Options, workspace);
    item.Decoded = picture.Decoded;
    if (!picture.HasThumbnail) {
      if (HasPicture(item.Decoded)) item.Decoded = TDecodeResult::Damaged;
      return true;
    }
  }
  if (!PutThumbnail(plan, item, task, picture)) return false;
  if (plan.CopyImages && !WriteCopy(plan, item, task, picture)) return false;
  return !plan.Modern || WriteModernPictureFiles(plan, task.Index, task, picture);
}

bool TFolderMaker::PutThumbnail(const TFolderPlan& plan, TImageGalleryItem& item,
                                const TPictureTask& task, const TPreparedPicture& picture) {
  const TGalleryFile thumb = ThumbnailFile(plan, item, task, picture);
  if (!ctx_.Accepted(ctx_.Writer.PutFile(
          thumb, {},
          [&] {
            return ctx_.Guards.WriteEncodedJPEGGuarded(thumb.Path, picture.ThumbJpeg,
                                                       picture.ThumbWidth, picture.ThumbHeight);
          },
          picture.Verified)))
    return false;
  item.ImageWidth = picture.ImageWidth;
  item.ImageHeight = picture.ImageHeight;
  item.ThumbFileSize = picture.Verified ? picture.ThumbStamp.Size : ctx_.PutFileSize(thumb.Path);
  item.ThumbWidth = picture.ThumbWidth;
  item.ThumbHeight = picture.ThumbHeight;
  return true;
}

bool TFolderMaker::WriteCopy(TFolderPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                             const TPreparedPicture& picture) {
  TGalleryFile copy = CopyFile(plan, item, task, picture);
  // Copied as it is, unless its location goes.
  copy.SourceBytes = copy.Kind == TIndexKind::Copy && !picture.WriteCopyAsJpeg &&
                     !picture.RepairCopy && !plan.Options.Image_RemoveLocation;
  if (picture.WriteCopyAsJpeg || picture.RepairCopy) {
    item.ImageName = FileNameOf(copy.Path);
    if (picture.CopyJpeg) copy.PlannedBytes = *picture.CopyJpeg;
    const TPut put = ctx_.Writer.PutFile(
        copy, ctx_.AskReplace(),
        [&] {
          if (!ctx_.Guards.WriteEncodedJPEGGuarded(copy.Path, picture.CopyJpeg, picture.CopyWidth,
                                                   picture.CopyHeight))
            return false;
          ctx_.Fs.SetFileDate(copy.Path, item.FileDate);
          return true;
        },
        picture.Verified);
    if (!ctx_.Accepted(put) || ctx_.OverwriteAnswer == kOverwriteCancelled) return false;
    item.FileSize = picture.Verified ? picture.CopyStamp.Size : ctx_.PutFileSize(copy.Path);
    // A copy the user chose to keep still takes its picture's date.
    if (put == TPut::Refused) ctx_.Fs.SetFileDate(copy.Path, item.FileDate);
  } else {
    const TPut put = ctx_.Writer.PutFile(
        copy, ctx_.AskReplace(),
        [&] {
          return ctx_.Guards.CopyFileGuarded(item.FileName, copy.Path, true, true) &&
                 (!plan.Options.Image_RemoveLocation ||
                  ctx_.Guards.RemoveLocationGuarded(copy.Path));
        },
        picture.Verified);
    if (!ctx_.Accepted(put) || ctx_.OverwriteAnswer == kOverwriteCancelled) return false;
    // Without its location the copy is smaller than its picture.
    if (plan.Options.Image_RemoveLocation && put != TPut::Refused)
      item.FileSize = picture.Verified ? picture.CopyStamp.Size : ctx_.PutFileSize(copy.Path);
  }
  return true;
}

TGalleryFile TFolderMaker::PictureFile(const TFolderPlan& plan, const TPictureTask& task,
                                       const TPreparedPicture& picture, TIndexKind kind,
                                       std::string path, int width, int height) const {
  TGalleryFile file;
  file.Kind = kind;
  file.Path = std::move(path);
  file.Source = task.FileName;
  file.SourceStamp = task.SourceStamp;
  const auto slot = static_cast<std::size_t>(kind);
  if (plan.Fingerprints.size() <= slot) plan.Fingerprints.resize(slot + 1);
  if (plan.Fingerprints[slot].empty())
    plan.Fingerprints[slot] = PictureFingerprint(kind, plan.Options);
  file.Fingerprint = plan.Fingerprints[slot];
  file.Width = width;
  file.Height = height;
  file.SourceWidth = picture.LoadedWidth;
  file.SourceHeight = picture.LoadedHeight;
  return file;
}

TGalleryFile TFolderMaker::ThumbnailFile(const TFolderPlan& plan, const TImageGalleryItem& item,
                                         const TPictureTask& task,
                                         const TPreparedPicture& picture) const {
  return PictureFile(plan, task, picture, TIndexKind::Thumbnail, plan.ThumbFolder + item.ThumbName,
                     picture.ThumbWidth, picture.ThumbHeight);
}

TGalleryFile TFolderMaker::CopyFile(const TFolderPlan& plan, const TImageGalleryItem& item,
                                    const TPictureTask& task,
                                    const TPreparedPicture& picture) const {
  const TIndexKind kind = picture.Resized                                 ? TIndexKind::Reduced
                          : picture.WriteCopyAsJpeg || picture.RepairCopy ? TIndexKind::Converted
                                                                          : TIndexKind::Copy;
  return PictureFile(
      plan, task, picture, kind,
      plan.ImageFolder +
          (picture.WriteCopyAsJpeg ? BaseNameOf(item.ImageName) + ".jpg" : item.ImageName),
      picture.ImageWidth, picture.ImageHeight);
}

TGalleryFile TFolderMaker::ModernCopyFile(const TFolderPlan& plan, int index,
                                          const TPictureTask& task, const TPreparedPicture& picture,
                                          const TModernCopy& copy) const {
  const TImageGalleryItem& item = *plan.List.Items(index);
  const std::string size = std::to_string(copy.Size);
  if (copy.Kind == TModernCopyKind::RowThumb)
    return PictureFile(plan, task, picture, TIndexKind::Thumbnail2x,
                       IncludeTrailingBackslash(plan.ThumbFolder + "h" + size) + item.ThumbName,
                       copy.Width, copy.Height);
  const std::string folder = IncludeTrailingBackslash(
      IncludeTrailingBackslash((plan.ImageFolder.empty() ? plan.ThumbFolder : plan.ImageFolder) +
                               kDisplayFolderName) +
      size);
  const std::string& stem = plan.PageStems[static_cast<std::size_t>(index)];
  return PictureFile(plan, task, picture, TIndexKind::DisplayCopy,
                     folder + (stem.empty() ? ImagePageStem(item.Number) : stem) + ".jpg",
                     copy.Width, copy.Height);
}

// The row thumbnails and copies are the pages' own, like the thumbnail:
// replaced without asking.
bool TFolderMaker::WriteModernPictureFiles(TFolderPlan& plan, int index, const TPictureTask& task,
                                           const TPreparedPicture& picture) {
  if (index < 0) return true;
  if (plan.Extras.size() < static_cast<std::size_t>(plan.Count))
    plan.Extras.resize(static_cast<std::size_t>(plan.Count));
  TPictureExtras& extras = plan.Extras[static_cast<std::size_t>(index)];
  extras.PageStem = plan.PageStems[static_cast<std::size_t>(index)];
  extras.Taken = picture.Exif.Taken;
  extras.Camera = picture.Exif.Camera;
  extras.Title = picture.Words.Title;
  extras.Description = picture.Words.Description;
  extras.Lens = picture.Words.Lens;
  extras.Exposure = picture.Words.Exposure;
  for (const TModernCopy& copy : picture.ModernCopies) {
    // A copy the index vouches for is left alone (and has no bytes here).
    if (!PutJpegInItsFolder(ModernCopyFile(plan, index, task, picture, copy), copy.Jpeg, copy.Width,
                            copy.Height))
      return false;
    switch (copy.Kind) {
      case TModernCopyKind::RowThumb:
        extras.RowThumbHeights.push_back(copy.Size);
        break;
      case TModernCopyKind::Display:
        extras.Displays.push_back({copy.Width, copy.Height});
        break;
    }
  }
  return true;
}

bool TFolderMaker::PutJpegInItsFolder(const TGalleryFile& file,
                                      const std::optional<std::string>& bytes, int width,
                                      int height) {
  ctx_.Fs.ForceFolders(ExcludeTrailingDelimiters(FilePathOf(file.Path)));
  return ctx_.Accepted(ctx_.Writer.PutFile(file, {}, [&] {
    return ctx_.Guards.WriteEncodedJPEGGuarded(file.Path, bytes, width, height);
  }));
}

std::optional<TPreparedPicture> TFolderMaker::KnownPicture(const TFolderPlan& plan,
                                                           const TImageGalleryItem& item,
                                                           const TPictureTask& task, bool onDisk) {
  if (!ctx_.Writer.IsOpen() || !IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName))
    return std::nullopt;
  TPreparedPicture picture;
  const std::optional<TIndexRecord> known =
      ctx_.Writer.Known(ThumbnailFile(plan, item, task, picture), onDisk);
  if (!known) return std::nullopt;
  const TIndexRecord& thumb = *known;
  picture.ThumbStamp = thumb.File;
  picture.HasThumbnail = true;
  picture.ThumbWidth = thumb.Width;
  picture.ThumbHeight = thumb.Height;
  picture.LoadedWidth = picture.ImageWidth = thumb.SourceWidth;
  picture.LoadedHeight = picture.ImageHeight = thumb.SourceHeight;
  if (const std::optional<TPixelSize> size =
          ReducedSize(thumb.SourceWidth, thumb.SourceHeight, plan.Options)) {
    picture.Resized = true;
    picture.ImageWidth = size->Width;
    picture.ImageHeight = size->Height;
  }
  picture.WriteCopyAsJpeg = CopiedAsJpeg(task, picture.Resized);
  if (picture.WriteCopyAsJpeg) {
    picture.CopyWidth = picture.ImageWidth;
    picture.CopyHeight = picture.ImageHeight;
  }
  if (plan.CopyImages) {
    // The copy's record also holds the size it was written at.
    const std::optional<TIndexRecord> copy =
        ctx_.Writer.Known(CopyFile(plan, item, task, picture), onDisk);
    if (!copy || copy->Width != picture.ImageWidth || copy->Height != picture.ImageHeight)
      return std::nullopt;
    picture.CopyStamp = copy->File;
  }
  if (plan.Modern && !KnownModernFiles(plan, task.Index, task, picture, onDisk))
    return std::nullopt;
  return picture;
}

bool TFolderMaker::KnownOnDisk(const TFolderPlan& plan, const TImageGalleryItem& item,
                               const TPictureTask& task, const TPreparedPicture& picture) {
  // The index vouched for these files when the run began; they must still
  // be as it recorded them (a regular file each, no link).
  if (ctx_.Fs.EntryStamp(ThumbnailFile(plan, item, task, picture).Path) != picture.ThumbStamp)
    return false;
  return !plan.CopyImages ||
         ctx_.Fs.EntryStamp(CopyFile(plan, item, task, picture).Path) == picture.CopyStamp;
}

bool TFolderMaker::KnownModernFiles(const TFolderPlan& plan, int index, const TPictureTask& task,
                                    TPreparedPicture& picture, bool onDisk) {
  picture.ModernCopies = ModernCopiesFor(picture.ImageWidth, picture.ImageHeight,
                                         task.WebCompatible || picture.WriteCopyAsJpeg);
  for (const TModernCopy& copy : picture.ModernCopies)
    if (!ctx_.Writer.Known(ModernCopyFile(plan, index, task, picture, copy), onDisk)) return false;
  // The words are read from the picture's file; it need not be decoded.
  std::string bytes;
  if (!ReadImageFileInto(task.FileName, bytes)) return false;
  picture.Exif = ReadExifCaption(bytes);
  picture.Words = ReadPhotoWords(bytes);
  return true;
}

bool TFolderMaker::WriteVideo(TFolderPlan& plan, TImageGalleryItem& item,
                              const TPictureTask& task) {
  if (!plan.Prepared[static_cast<std::size_t>(task.Index)]) return true;
  TPreparedVideo video = PrepareVideo(task, plan.Options);
  if (!video.Picture.HasThumbnail) {  // named with the pictures that cannot be read
    item.Decoded = UnreadableVideoReason(video.Info.Problem);
    return true;
  }
  if (!IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName)) {
    ctx_.Guards.ShowWriteError();
    return false;
  }
  const TPreparedPicture& picture = video.Picture;
  item.VideoSeconds = video.Info.Seconds;

  // The copy first: a video that cannot be copied gets no other file.
  if (plan.CopyImages) {
    TGalleryFile copy =
        PictureFile(plan, task, picture, VideoCopyIndexKind(video.Plan.Kind),
                    plan.ImageFolder + item.ImageName, picture.ImageWidth, picture.ImageHeight);
    copy.Fingerprint = VideoCopyFingerprint(video.Plan.Kind, plan.Options);
    const bool asIs = video.Plan.Kind == TVideoCopyKind::AsIs;
    TVideoProblem problem = TVideoProblem::None;
    const TPut put = ctx_.Writer.PutFile(copy, ctx_.AskReplace(), [&] {
      if (asIs) return ctx_.Guards.CopyFileGuarded(task.FileName, copy.Path, true, true);
      problem = CopyVideo(plan, task.FileName, copy.Path, video.Plan.Kind);
      return problem == TVideoProblem::None;
    });
    ctx_.RestoreThumbnailBar();
    if (put == TPut::Failed) {
      // A guarded copy has told its failure; an abort needs no word.
      if (asIs || problem == TVideoProblem::Cancelled || ctx_.Guards.AbortRequested()) return false;
      if (problem == TVideoProblem::WriteFailed) {
        ctx_.Guards.ShowWriteError();
        return false;
      }
      item.Decoded = TDecodeResult::Unsupported;  // probed, but it cannot be put in a copy
      item.VideoSeconds = 0;
      return true;
    }
    if (!ctx_.Accepted(put) || ctx_.OverwriteAnswer == kOverwriteCancelled) return false;
    item.FileSize = ctx_.PutFileSize(copy.Path);
  }

  if (!PutThumbnail(plan, item, task, picture)) return false;
  TGalleryFile poster =
      PictureFile(plan, task, picture, TIndexKind::DisplayCopy, PosterPath(plan, item),
                  picture.ImageWidth, picture.ImageHeight);
  poster.Fingerprint = PosterFingerprint(plan.Options);
  if (!PutJpegInItsFolder(poster, video.PosterJpeg, picture.ImageWidth, picture.ImageHeight))
    return false;

  return !plan.Modern || WriteModernPictureFiles(plan, task.Index, task, picture);
}

TVideoProblem TFolderMaker::CopyVideo(const TFolderPlan& plan, const std::string& source,
                                      const std::string& target, TVideoCopyKind kind) {
  TVideoCopyOptions options;
  options.MaxSize = plan.Options.Video_MaxSize;
  options.RemoveLocation = plan.Options.Image_RemoveLocation;
  // The picture bar follows the copy in thousandths.
  constexpr int kSteps = 1000;
  const auto started = std::chrono::steady_clock::now();
  ctx_.Host.SetProgress(TProgressBar::Thumbnails, 0, kSteps);
  int shown = 0;
  options.Progress = [&](double done) {
    const int step = static_cast<int>(done * kSteps);
    if (step <= shown) return;
    shown = step;
    ctx_.Host.SetProgress(TProgressBar::Thumbnails, step, kSteps);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A guess from the first few seconds says little.
    if (done > 0.02 && seconds > 2)
      ctx_.Host.SetStatus(VideoTimeLeftText(seconds * (1 - done) / done, kind));
  };
  // Freeze holds the copy where it is; Abort ends it, leaving no file.
  // The buttons set their flags at once; the host's events are let run
  // every tenth of a second, as often as a picture's check point would,
  // and once as the copy begins, so that a short one can be stopped too.
  auto lastEvents = started - std::chrono::seconds(1);
  options.Stop = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (ctx_.Guards.Paused() || ctx_.Guards.AbortRequested() ||
        now - lastEvents > std::chrono::milliseconds(100)) {
      lastEvents = now;
      return ctx_.Guards.CheckPoint();
    }
    return false;
  };
  // The muxer opens its file by name: by a name that no folder swapped for
  // a link meanwhile can turn elsewhere.
  TVideoProblem problem = TVideoProblem::WriteFailed;
  ctx_.Fs.WriteByName(target, [&](const std::string& path) {
    problem = WriteVideoCopy(source, path, kind, options);
    return problem == TVideoProblem::None;
  });
  ctx_.Host.SetStatus({});
  return problem;
}

}  // namespace zelvora
