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
#include "imaging/ExifOrientation.h"
#include "imaging/ImageLoader.h"
#include "imaging/ImagingVersion.h"
#include "imaging/JpegWriter.h"
#include "imaging/Lanczos.h"
#include "imaging/Resample.h"
#include "metadata/CopyExif.h"
#include "metadata/MetadataBlocks.h"

namespace zelvora {

bool MayReduce(const TGallerySet& options) {
  // Reduced only when the copies are ours to change.
  return options.Image_LimitWebPageImageSize && options.Image_ResizeSrcImages &&
         !options.KeepLocationOfImages;
}

std::optional<TPixelSize> ReducedSize(int width, int height, const TGallerySet& options) {
  if (!MayReduce(options)) return std::nullopt;
  if (width <= options.Image_MaxWidth && height <= options.Image_MaxHeight) return std::nullopt;
  return FitSize(width, height, options.Image_MaxWidth, options.Image_MaxHeight);
}

namespace {

// Converted and reduced copies carry their picture's EXIF (CopyExifBlock)
// and XMP (CopyXmpPacket), with or without its place.
std::string CopyMetadata(const TGallerySet& options) {
  return options.Image_RemoveLocation ? ";exif;xmp;no place" : ";exif;xmp";
}

}  // namespace

std::string PictureFingerprint(TIndexKind kind, const TGallerySet& options) {
  const std::string code = "code " + std::to_string(kImagingCodeVersion) + "." +
                           std::to_string(kPictureCodeVersion);
  auto number = [](const char* key, long long value) {
    return std::string(";") + key + "=" + std::to_string(value);
  };
  switch (kind) {
    case TIndexKind::Thumbnail2x:
      // The modern pages' row thumbnails: plain, at a fixed height.
      return code + number("modern", kModernCopyVersion) + ";rows" +
             number("quality", kRowThumbQuality[0]) +
             number("2x", kRowThumbQuality[1]) + number("3x", kRowThumbQuality[2]);
    case TIndexKind::Thumbnail:
      return code + number("width", options.Thumb_MaxWidth) +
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
      return code + number("modern", kModernCopyVersion) + std::string(";style=") +
             std::string(PageStyleName(options.PageStyle)) +
             number("quality", std::min(options.Image_JPEGQuality, kDisplayCopyQuality)) +
             ";sizes" +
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
      return options.Image_RemoveLocation ? "as is;no place" : "as is";
  }
}

namespace {

// The copies' quality by kind and size.
int ModernCopyQuality(const TModernCopy& copy, const TGallerySet& options) {
  // Baseline: progressive scans would take a good part longer to encode.
  return copy.Kind != TModernCopyKind::RowThumb
             ? std::min(options.Image_JPEGQuality, kDisplayCopyQuality)
             : kRowThumbQuality[std::clamp((copy.Size + kRowHeight / 2) / kRowHeight, 1, 3) - 1];
}

// What the modern pages need beyond the classic files: every copy made by
// the quick resampler, each from the next larger one. The published
// picture is given up to the copies' memory.
void PrepareModernFiles(const TPictureTask& task, const TGallerySet& options,
                        Bitmap& published, int width, int height,
                        const std::string& fileBytes, TPreparedPicture& result) {
  result.Exif = ReadExifCaption(fileBytes);
  result.Words = ReadPhotoWords(fileBytes);
  // Only pictures with a page of their own are shown large.
  const bool shown = task.WebCompatible || result.WriteCopyAsJpeg;
  result.ModernCopies = ModernCopiesFor(width, height, shown);
  std::vector<TChainSize> sizes;
  for (const TModernCopy& copy : result.ModernCopies) sizes.push_back({copy.Width, copy.Height});
  ResampleChain(std::move(published), sizes, [&](std::size_t i, const Bitmap& made) {
    TModernCopy& copy = result.ModernCopies[i];
    copy.Jpeg = EncodeBitmapAsJPEG(made, ModernCopyQuality(copy, options), false);
    return true;
  });
}

}  // namespace

std::vector<TModernCopy> ModernCopiesFor(int width, int height, bool pictureShown) {
  std::vector<TModernCopy> copies;
  for (int h : RowThumbHeightsFor(width, height))
    copies.push_back({TModernCopyKind::RowThumb, h, RowThumbWidth(width, height, h), h, {}});
  if (!pictureShown) return copies;
  for (const TCopySize& size : DisplaySizesFor(width, height))
    copies.push_back({TModernCopyKind::Display, size.Width, size.Width, size.Height, {}});
  return copies;
}

bool CopiedAsJpeg(const TPictureTask& task, bool resized) {
  return task.CopyImages &&
         ((task.ConvertToJPEG && !task.WebCompatible) || resized);
}

int QuickDecodeLongSide(int width, int height, int thumbBox) {
  int longSide = thumbBox;
  for (const TModernCopy& copy : ModernCopiesFor(width, height, true))
    longSide = std::max({longSide, copy.Width, copy.Height});
  return longSide;
}

namespace {

// A JPEG's EXIF orientation from its first EXIF block, read before it is
// decoded; 1 when it has none.
int JpegOrientationOf(std::string_view jpeg) {
  const std::vector<std::string_view> exif =
      BlocksOfKind(jpeg, FindMetadataBlocks(jpeg), TMetadataKind::Exif);
  return exif.empty() ? 1 : ExifOrientationOf(std::string("Exif\0\0", 6) + std::string(exif.front()));
}

}  // namespace

bool LoadPicture(const TPictureTask& task, TPictureWorkspace& workspace, bool bytesRead) {
  workspace.Decoded = TDecodeResult::Damaged;
  workspace.Planar = false;
  if (!task.Load) return false;
  if (!bytesRead && !ReadImageFileInto(task.FileName, workspace.FileBytes, &workspace.Decoded))
    return false;
  const ImageKind kind = ImageKindOfFile(task.FileName);
  int minLongSide = 0;
  if (int w = 0, h = 0; task.QuickDecode && kind == ImageKind::JPEG &&
                        JpegHeaderSize(workspace.FileBytes, w, h)) {
    // Copies are sized by the picture as shown, which a quarter turn
    // stands on its end.
    const int turn = JpegOrientationOf(workspace.FileBytes);
    if (turn >= 5 && turn <= 8) std::swap(w, h);
    minLongSide = QuickDecodeLongSide(w, h, task.ThumbBox);
    // Published as it is: its copies come from its planes, turned upright.
    if (!CopiedAsJpeg(task, false) &&
        DecodeJpegPlanesInto(workspace.FileBytes, workspace.Planes, minLongSide) &&
        TurnPlanes(workspace.Planes, turn)) {
      workspace.Planar = true;
      workspace.Decoded = TDecodeResult::Whole;
      workspace.FullWidth = w;
      workspace.FullHeight = h;
      return true;
    }
  }
  if (!DecodeImageInto(kind, workspace.FileBytes, workspace.Picture, task.Background,
                       &workspace.Decoded, minLongSide))
    return false;
  // Only a quick decode comes out smaller than the picture.
  workspace.FullWidth = workspace.FullHeight = 0;
  if (minLongSide > 0)
    FullSizeOf(kind, workspace.FileBytes, workspace.Picture, workspace.FullWidth,
               workspace.FullHeight);
  return true;
}

namespace {

// FinishPicture for a picture loaded as planes: the modern copies are
// resampled and encoded as YCbCr; the thumbnail is made, as before, from
// RGB, of the smallest copy that still covers it.
TPreparedPicture FinishPlanarPicture(const TPictureTask& task, const TGallerySet& options,
                                     TPictureWorkspace& workspace) {
  TPreparedPicture result = NoPicture(workspace.Decoded);
  try {
    const TYccPlanes& planes = workspace.Planes;
    result.LoadedWidth = result.ImageWidth = workspace.FullWidth;
    result.LoadedHeight = result.ImageHeight = workspace.FullHeight;
    result.Exif = ReadExifCaption(workspace.FileBytes);
    result.Words = ReadPhotoWords(workspace.FileBytes);
    result.ModernCopies = ModernCopiesFor(result.ImageWidth, result.ImageHeight, task.WebCompatible);
    const TPixelSize fit = FitSize(planes.Width(), planes.Height(), options.Thumb_MaxWidth,
                                   options.Thumb_MaxHeight);
    std::optional<std::size_t> thumbFrom;
    std::vector<TChainSize> sizes;
    for (std::size_t i = 0; i < result.ModernCopies.size(); ++i) {
      const TModernCopy& copy = result.ModernCopies[i];
      sizes.push_back({copy.Width, copy.Height});
      if (copy.Width >= fit.Width && copy.Height >= fit.Height &&
          copy.Width <= planes.Width() && copy.Height <= planes.Height() &&
          (!thumbFrom || copy.Width < result.ModernCopies[*thumbFrom].Width))
        thumbFrom = i;
    }
    Bitmap& rgb = workspace.Picture;
    auto makeThumbnail = [&](const TYccPlanes& from) {
      if (!PlanesToBitmap(from, rgb)) return false;
      std::unique_ptr<Bitmap> thumb = MakeThumbnail(rgb, options);
      if (!thumb) return false;
      result.HasThumbnail = true;
      result.ThumbJpeg = EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true);
      result.ThumbWidth = thumb->Width();
      result.ThumbHeight = thumb->Height();
      return true;
    };
    if (!thumbFrom && !makeThumbnail(planes)) return NoPicture(TDecodeResult::Damaged);
    ResampleChain(planes, sizes, [&](std::size_t i, const TYccPlanes& made) {
      TModernCopy& copy = result.ModernCopies[i];
      copy.Jpeg = EncodePlanesAsJPEG(made, ModernCopyQuality(copy, options));
      return i != thumbFrom || makeThumbnail(made);
    });
    if (!result.HasThumbnail) return NoPicture(TDecodeResult::Damaged);
  } catch (const std::exception&) {
    if (!result.HasThumbnail) return NoPicture(TDecodeResult::TooLarge);
  }
  return result;
}

}  // namespace

TPreparedPicture FinishPicture(const TPictureTask& task, const TGallerySet& options,
                               TPictureWorkspace& workspace) {
  if (workspace.Planar) return FinishPlanarPicture(task, options, workspace);
  TPreparedPicture result = NoPicture(workspace.Decoded);
  try {
    Bitmap& picture = workspace.Picture;
    std::unique_ptr<Bitmap> thumb = MakeThumbnail(picture, options);
    if (!thumb) return NoPicture(TDecodeResult::Damaged);
    result.HasThumbnail = true;
    result.ThumbJpeg = EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true);
    result.ThumbWidth = thumb->Width();
    result.ThumbHeight = thumb->Height();
    // A quick decode is smaller than the picture: the sizes are its own.
    const bool whole = workspace.FullWidth <= 0 || workspace.FullHeight <= 0;
    result.LoadedWidth = result.ImageWidth = whole ? picture.Width() : workspace.FullWidth;
    result.LoadedHeight = result.ImageHeight = whole ? picture.Height() : workspace.FullHeight;
    thumb.reset();

    Bitmap* published = &picture;
    Bitmap reduced;
    if (const std::optional<TPixelSize> size =
            ReducedSize(result.LoadedWidth, result.LoadedHeight, options);
        size && ResampleExact(&picture, &reduced, size->Width, size->Height)) {
      published = &reduced;
      result.ImageWidth = reduced.Width();
      result.ImageHeight = reduced.Height();
      result.Resized = true;
    }

    result.WriteCopyAsJpeg = CopiedAsJpeg(task, result.Resized);
    result.RepairCopy = task.CopyImages && !result.WriteCopyAsJpeg &&
                        workspace.Decoded == TDecodeResult::Partial &&
                        DecodingKind(ImageKindOfFile(task.FileName),
                                     std::string_view(workspace.FileBytes).substr(
                                         0, kKindHeadBytes)) == ImageKind::JPEG;
    if (result.WriteCopyAsJpeg || result.RepairCopy) {
      result.CopyWidth = published->Width();
      result.CopyHeight = published->Height();
      result.CopyJpeg = EncodeBitmapAsJPEG(*published, options.Image_JPEGQuality, true);
      // The date taken, the camera and the rest people expect come along.
      if (result.CopyJpeg)
        *result.CopyJpeg = WithXmpSegment(
            WithExifSegment(*result.CopyJpeg,
                            CopyExifBlock(workspace.FileBytes, !options.Image_RemoveLocation,
                                          result.CopyWidth, result.CopyHeight)),
            CopyXmpPacket(workspace.FileBytes, !options.Image_RemoveLocation));
    }
    if (options.PageStyle == TPageStyle::Modern)
      PrepareModernFiles(task, options, *published, result.ImageWidth, result.ImageHeight,
                         workspace.FileBytes, result);
  } catch (const std::exception&) {
    // Memory ran out on the way: the encoders' failures are reported when
    // the files are written; a picture that could not even be scaled is
    // skipped like an unreadable one.
    if (!result.HasThumbnail) return NoPicture(TDecodeResult::TooLarge);
    result.WriteCopyAsJpeg = CopiedAsJpeg(task, result.Resized);
  }
  return result;
}

TPreparedPicture NoPicture(TDecodeResult why) {
  TPreparedPicture picture;
  picture.Decoded = why;
  return picture;
}

TPreparedPicture PreparePicture(const TPictureTask& task, const TGallerySet& options,
                                TPictureWorkspace& workspace) {
  if (!LoadPicture(task, workspace, false)) return NoPicture(workspace.Decoded);
  return FinishPicture(task, options, workspace);
}

}  // namespace zelvora
