#include "generation/PictureWork.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "gallery/GallerySet.h"
#include "html/ModernPages.h"
#include "generation/Thumbnail.h"
#include "imaging/Colors.h"
#include "imaging/ImageKind.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImagingVersion.h"
#include "imaging/JpegWriter.h"
#include "imaging/Resample.h"
#include "metadata/CopyExif.h"

namespace zelvora {

std::optional<TPixelSize> ReducedSize(int width, int height, const TGallerySet& options) {
  // Reduced only when the copies are ours to change.
  if (!options.Image_LimitWebPageImageSize || !options.Image_ResizeSrcImages ||
      options.KeepLocationOfImages)
    return std::nullopt;
  if (width <= options.Image_MaxWidth && height <= options.Image_MaxHeight) return std::nullopt;
  return FitSize(width, height, options.Image_MaxWidth, options.Image_MaxHeight);
}

namespace {

// Converted and reduced copies carry their picture's EXIF (CopyExifBlock),
// with or without its place.
std::string CopyMetadata(const TGallerySet& options) {
  return options.Image_RemoveLocation ? ";exif;no location" : ";exif";
}

}  // namespace

std::string PictureFingerprint(TIndexKind kind, const TGallerySet& options) {
  const std::string code = "code " + std::to_string(kImagingCodeVersion) + "." +
                           std::to_string(kPictureCodeVersion);
  auto number = [](const char* key, long long value) {
    return std::string(";") + key + "=" + std::to_string(value);
  };
  switch (kind) {
    case TIndexKind::Thumbnail:
    case TIndexKind::Thumbnail2x:
      return code + (kind == TIndexKind::Thumbnail2x ? ";2x" : "") +
             number("width", options.Thumb_MaxWidth) +
             number("height", options.Thumb_MaxHeight) +
             number("frame", options.Thumb_Effects_ContrastFrame) +
             number("shadow", options.Thumb_Effects_Shadow) +
             number("density", options.Thumb_Effects_ShadowDensity) +
             number("background", ColorRGB(options.HTMLPage_BGColor)) +
             number("quality", options.Thumb_JPEGQuality);
    case TIndexKind::Converted:
      // Transparent parts are laid over the page's colour.
      return code + number("quality", options.Image_JPEGQuality) +
             number("background", ColorRGB(options.HTMLPage_BGColor)) + CopyMetadata(options);
    case TIndexKind::DisplayCopy:
      // Made from the published picture, so its limits shape it too.
      return code + std::string(";style=") + std::string(PageStyleName(options.PageStyle)) +
             number("quality", std::min(options.Image_JPEGQuality, kDisplayCopyQuality)) +
             number("long side", kDisplayLongSide) +
             number("limit", options.Image_LimitWebPageImageSize) +
             number("resize", options.Image_ResizeSrcImages) +
             number("max width", options.Image_MaxWidth) +
             number("max height", options.Image_MaxHeight) +
             number("background", ColorRGB(options.HTMLPage_BGColor));
    case TIndexKind::Reduced:
      return code + number("quality", options.Image_JPEGQuality) +
             number("max width", options.Image_MaxWidth) +
             number("max height", options.Image_MaxHeight) +
             number("background", ColorRGB(options.HTMLPage_BGColor)) + CopyMetadata(options);
    default:
      // The picture's own bytes, less its location when that is asked for.
      return options.Image_RemoveLocation ? "as is;no location" : "as is";
  }
}

namespace {

// What the modern pages need beyond the classic files.
void PrepareModernFiles(const TPictureTask& task, const TGallerySet& options,
                        const Bitmap& picture, const Bitmap& published,
                        const std::string& fileBytes,
                        TPreparedPicture& result) {
  if (std::unique_ptr<Bitmap> thumb2x =
          MakeThumbnail2x(picture, options, result.ThumbWidth, result.ThumbHeight)) {
    result.HasThumb2x = true;
    result.Thumb2xWidth = thumb2x->Width();
    result.Thumb2xHeight = thumb2x->Height();
    result.Thumb2xJpeg = EncodeBitmapAsJPEG(*thumb2x, options.Thumb_JPEGQuality, true);
  }
  result.Exif = ReadExifCaption(fileBytes);
  // Only pictures with a page of their own are shown large.
  if (!IsWebCompatibleImage(task.FileName) && !result.WriteCopyAsJpeg) return;
  if (!NeedsDisplayCopy(published.Width(), published.Height())) return;
  const TPixelSize size =
      FitSize(published.Width(), published.Height(), kDisplayLongSide, kDisplayLongSide);
  Bitmap display;
  if (!ResampleExact(&published, &display, size.Width, size.Height)) return;
  result.HasDisplayCopy = true;
  result.DisplayWidth = display.Width();
  result.DisplayHeight = display.Height();
  result.DisplayJpeg = EncodeBitmapAsJPEG(
      display, std::min(options.Image_JPEGQuality, kDisplayCopyQuality), true);
}

}  // namespace

bool CopiedAsJpeg(const TPictureTask& task, bool resized) {
  return task.CopyImages &&
         ((task.ConvertToJPEG && !IsWebCompatibleImage(task.FileName)) || resized);
}

bool LoadPicture(const TPictureTask& task, TPictureWorkspace& workspace, bool bytesRead) {
  if (!task.Load) return false;
  if (!bytesRead && !ReadImageFileInto(task.FileName, workspace.FileBytes)) return false;
  return DecodeImageInto(ImageKindOfFile(task.FileName), workspace.FileBytes, workspace.Picture,
                         task.Background);
}

TPreparedPicture FinishPicture(const TPictureTask& task, const TGallerySet& options,
                               TPictureWorkspace& workspace) {
  TPreparedPicture result;
  try {
    const Bitmap& picture = workspace.Picture;
    std::unique_ptr<Bitmap> thumb = MakeThumbnail(picture, options);
    if (!thumb) return result;
    result.HasThumbnail = true;
    result.ThumbJpeg = EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true);
    result.ThumbWidth = thumb->Width();
    result.ThumbHeight = thumb->Height();
    result.LoadedWidth = result.ImageWidth = picture.Width();
    result.LoadedHeight = result.ImageHeight = picture.Height();
    thumb.reset();

    const Bitmap* published = &picture;
    Bitmap reduced;
    if (const std::optional<TPixelSize> size =
            ReducedSize(picture.Width(), picture.Height(), options);
        size && ResampleExact(&picture, &reduced, size->Width, size->Height)) {
      published = &reduced;
      result.ImageWidth = reduced.Width();
      result.ImageHeight = reduced.Height();
      result.Resized = true;
    }

    result.WriteCopyAsJpeg = CopiedAsJpeg(task, result.Resized);
    if (result.WriteCopyAsJpeg) {
      result.CopyWidth = published->Width();
      result.CopyHeight = published->Height();
      result.CopyJpeg = EncodeBitmapAsJPEG(*published, options.Image_JPEGQuality, true);
      // The date taken, the camera and the rest people expect come along.
      if (result.CopyJpeg)
        *result.CopyJpeg = WithExifSegment(
            *result.CopyJpeg, CopyExifBlock(workspace.FileBytes, !options.Image_RemoveLocation,
                                            result.CopyWidth, result.CopyHeight));
    }
    if (options.PageStyle == TPageStyle::Modern)
      PrepareModernFiles(task, options, picture, *published, workspace.FileBytes, result);
  } catch (const std::exception&) {
    // Memory ran out on the way: the encoders' failures are reported when
    // the files are written; a picture that could not even be scaled is
    // skipped like an unreadable one.
    if (!result.HasThumbnail) return TPreparedPicture();
    result.WriteCopyAsJpeg = CopiedAsJpeg(task, result.Resized);
  }
  return result;
}

TPreparedPicture PreparePicture(const TPictureTask& task, const TGallerySet& options,
                                TPictureWorkspace& workspace) {
  if (!LoadPicture(task, workspace, false)) return TPreparedPicture();
  return FinishPicture(task, options, workspace);
}

}  // namespace zelvora
