// What the gallery index knows of a picture whose files are all up to
// date, so that a re-run neither loads nor writes it.
#include <optional>
#include <string>

#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/PictureWork.h"
#include "generation/RunPlan.h"
#include "imaging/ExifCaption.h"
#include "imaging/ImageLoader.h"
#include "imaging/PhotoWords.h"

namespace zelvora {

std::optional<TPreparedPicture> TGenerationRun::KnownPicture(const TRunPlan& plan,
                                                             const TImageGalleryItem& item,
                                                             const TPictureTask& task,
                                                             bool onDisk) {
  if (!writer_.IsOpen() || !IsPlainFileName(item.ThumbName) || !IsPlainFileName(item.ImageName))
    return std::nullopt;
  TPreparedPicture picture;
  const std::optional<TIndexRecord> known =
      writer_.Known(ThumbnailFile(plan, item, task, picture), onDisk);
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
        writer_.Known(CopyFile(plan, item, task, picture), onDisk);
    if (!copy || copy->Width != picture.ImageWidth || copy->Height != picture.ImageHeight)
      return std::nullopt;
    picture.CopyStamp = copy->File;
  }
  if (plan.Modern && !KnownModernFiles(plan, task.Index, task, picture, onDisk))
    return std::nullopt;
  return picture;
}

bool TGenerationRun::KnownOnDisk(const TRunPlan& plan, const TImageGalleryItem& item,
                                 const TPictureTask& task, const TPreparedPicture& picture) {
  // The index vouched for these files when the run began; they must still
  // be as it recorded them (a regular file each, no link).
  if (fs_.EntryStamp(ThumbnailFile(plan, item, task, picture).Path) != picture.ThumbStamp)
    return false;
  return !plan.CopyImages ||
         fs_.EntryStamp(CopyFile(plan, item, task, picture).Path) == picture.CopyStamp;
}

bool TGenerationRun::KnownModernFiles(const TRunPlan& plan, int index, const TPictureTask& task,
                                      TPreparedPicture& picture, bool onDisk) {
  picture.ModernCopies =
      ModernCopiesFor(picture.ImageWidth, picture.ImageHeight,
                      task.WebCompatible || picture.WriteCopyAsJpeg);
  for (const TModernCopy& copy : picture.ModernCopies)
    if (!writer_.Known(ModernCopyFile(plan, index, task, picture, copy), onDisk)) return false;
  // The words are read from the picture's file; it need not be decoded.
  std::string bytes;
  if (!ReadImageFileInto(task.FileName, bytes)) return false;
  picture.Exif = ReadExifCaption(bytes);
  picture.Words = ReadPhotoWords(bytes);
  return true;
}

}  // namespace zelvora
