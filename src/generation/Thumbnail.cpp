/*
 * Builds the thumbnail bitmaps and the preview layout. MakeThumbnail scales the picture into the
 * box set in the options and hands the result to DecorateThumbnail, which lays it on the page
 * background under an optional shadow and frame. MakeThumbnail2x works back from the 1x
 * thumbnail's outer size: it takes off the decoration, doubles what is left and decorates at scale
 * 2, so both thumbnails come out in the same proportions. Each maker returns nullptr rather than
 * letting an exception out. ComputeThumbPreview is plain arithmetic, with no bitmap.
 */
#include "generation/Thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>

#include "gallery/GallerySet.h"
#include "imaging/Resample.h"

namespace zelvora {

std::unique_ptr<Bitmap> MakeThumbnail(const Bitmap& picture, const TGallerySet& options) {
  try {
    if (picture.Empty()) return nullptr;
    Bitmap scaled;
    if (!ScaleImageToFit(&picture, &scaled, options.Thumb_MaxWidth, options.Thumb_MaxHeight,
                         /*force=*/false, /*fast=*/true)) {
      return nullptr;
    }
    return DecorateThumbnail(scaled, options);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<Bitmap> MakeThumbnail2x(const Bitmap& picture, const TGallerySet& options,
                                        int thumbWidth, int thumbHeight) {
  try {
    // Worked example: frame and shadow on, a 160 x 120 thumbnail gives w = 2 x (160 - 2 - 7) = 302
    // and h = 2 x (120 - 9) = 222; decorated at scale 2 (f = 2, s = 14) that is 4 + 302 + 14 = 320
    // = 2 x 160 wide.
    const int f = options.Thumb_Effects_ContrastFrame ? kThumbFrameWidth : 0;
    const int s = options.Thumb_Effects_Shadow ? kThumbShadowOffset : 0;
    const int w = 2 * (thumbWidth - 2 * f - s);
    const int h = 2 * (thumbHeight - 2 * f - s);
    // A picture smaller than the doubled size would only be enlarged, so there is no 2x thumbnail
    // for it.
    if (w <= 0 || h <= 0 || picture.Width() < w || picture.Height() < h) return nullptr;
    Bitmap scaled;
    if (!ResampleFast(&picture, &scaled, w, h, false)) return nullptr;
    return DecorateThumbnail(scaled, options, 2);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<Bitmap> DecorateThumbnail(const Bitmap& scaled, const TGallerySet& options,
                                          int scale) {
  try {
    if (scaled.Empty() || scale < 1) return nullptr;
    const int w = scaled.Width();
    const int h = scaled.Height();
    const int f = options.Thumb_Effects_ContrastFrame ? kThumbFrameWidth * scale : 0;
    const int s = options.Thumb_Effects_Shadow ? kThumbShadowOffset * scale : 0;

    // Summed in 64 bits so a huge width cannot overflow int before the check below.
    const std::int64_t width = std::int64_t{2} * f + w + s;
    const std::int64_t height = std::int64_t{2} * f + h + s;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max()) {
      return nullptr;
    }
    auto result = Bitmap::Create(static_cast<int>(width), static_cast<int>(height));
    if (!result) return nullptr;

    // Layers: background, shadow, picture, frame. The shadow rectangle is
    // not moved by the frame, so it shows only right of and below the
    // picture.
    result->Fill(ColorRGB(options.HTMLPage_BGColor));
    if (s > 0) {
      // Columns s + 1 .. w + s - 1 and rows s + 1 .. h + s - 1, inclusive
      // (at twice the size every pixel of them twice).
      result->FillRect(s + scale, s + scale, w + s, h + s, ColorRGB(options.GetShadowColor()));
    }
    // Drawn after the shadow, so the picture covers the part of the shadow it overlaps; the
    // frame's four strips lie around the picture, not on it.
    result->Draw(scaled, f, f);
    if (f > 0) {
      // With f = 1 and w = 100, right is 102: column 0 and column 101 are frame and the picture
      // fills 1..100; the shadow reaches further right, outside the frame.
      const int right = 2 * f + w;  // exclusive
      const int bottom = 2 * f + h;
      result->FillRect(0, 0, right, f, kThumbFrameColor);
      result->FillRect(0, bottom - f, right, bottom, kThumbFrameColor);
      result->FillRect(0, 0, f, bottom, kThumbFrameColor);
      result->FillRect(right - f, 0, right, bottom, kThumbFrameColor);
    }
    return result;
  } catch (const std::exception&) {
    return nullptr;
  }
}

TThumbPreview ComputeThumbPreview(int width, int height, bool frame, bool shadow, int shadowValue,
                                  int outerWidth, int outerHeight) {
  TThumbPreview preview;
  // Negative sizes count as 0.
  std::int64_t w = std::max(width, 0);
  std::int64_t h = std::max(height, 0);
  const std::int64_t m = std::max(w, h);
  // Only the larger side is compared, and against outerWidth alone; both sides are scaled by the
  // same factor so the shape is kept.
  if (m > outerWidth) {
    preview.Caption = std::to_string(w) + " x " + std::to_string(h);
    // Integer form of trunc(outer / m * side): exact, so the larger side
    // fills the panel without a floating-point shortfall.
    w = outerWidth * w / m;
    // Example: 320 x 240 in a 160 panel gives 160 x 120, the caption "320 x 240", Left 0 and Top
    // 20.
    h = outerWidth * h / m;
  }
  preview.Width = static_cast<int>(w);
  preview.Height = static_cast<int>(h);
  preview.Left = (outerWidth - preview.Width) / 2;
  preview.Top = (outerHeight - preview.Height) / 2;
  preview.Border = frame;
  preview.UseButtonShadowColor = !shadow;
  if (shadow) {
    // shadowValue is clamped to 0..255, and a larger value gives a lower lightness argument; the
    // caption colour is then chosen to contrast with that panel colour.
    preview.PanelColor = SetColorLightness(kColorWhite, 255 - std::clamp(shadowValue, 0, 255));
    preview.CaptionColor = ContrastTextColor(preview.PanelColor);
  }
  return preview;
}

}  // namespace zelvora
