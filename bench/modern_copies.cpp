// Where a modern run's processor time goes for each picture, through RGB
// (every JPEG before it could be read as planes, and every other picture
// still) and from a JPEG's YCbCr planes: the decode, the classic
// thumbnail, and for every row thumbnail and display copy its resampling
// and its JPEG encoding, the same calls a run makes. Prints the mean
// milliseconds per picture of each stage (thread processor time) for both,
// and how close the planar copies come to the RGB ones: the lowest PSNR
// over the pictures and the mean size ratio of each copy.
//   zelvora_modern_copies [--planar|--rgb] FILE...
// With --planar or --rgb only that way is taken (for callgrind).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gallery/GallerySet.h"
#include "generation/PictureWork.h"
#include "generation/Thumbnail.h"
#include "html/ModernPages.h"
#include "imaging/FitSize.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegWriter.h"
#include "imaging/Lanczos.h"

namespace {

using namespace zelvora;

// Reads the calling thread's processor time in milliseconds, so the difference between two calls
// is the processor time spent in between. Work that a called function does on other threads is not
// counted.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Stage name -> total milliseconds, in the order first seen.
struct TStages {
  // Totals keeps the stages in the order they were first added, which is the order Print shows
  // them. At maps a stage name to its index in Totals.
  std::vector<std::pair<std::string, double>> Totals;
  std::map<std::string, std::size_t> At;
  // The first Add for a name appends a zero entry and remembers its index; later calls add to that
  // entry. For example, Add("decode", 3), Add("encode", 1) and then Add("decode", 2) leave [decode
  // 5, encode 1].
  void Add(const std::string& name, double ms) {
    if (!At.count(name)) {
      At[name] = Totals.size();
      Totals.emplace_back(name, 0.0);
    }
    Totals[At[name]].second += ms;
  }
  // Each total is divided by pictures, which gives the mean per picture. main returns before
  // printing when no picture was measured, so pictures is never zero here.
  void Print(const char* title, int pictures) const {
    std::printf("%s\n", title);
    double total = 0;
    for (const auto& [name, ms] : Totals) {
      std::printf("  %-36s %7.2f ms\n", name.c_str(), ms / pictures);
      total += ms;
    }
    std::printf("  %-36s %7.2f ms per picture\n", "total", total / pictures);
  }
};

// Display copies share one quality. A row thumbnail's quality is taken from kRowThumbQuality by
// its size rounded to the nearest whole number of rows, clamped to 1..3. For example, a Size of 2
// * kRowHeight gives (2.5 * kRowHeight) / kRowHeight = 2 and so entry 1.
int Quality(const TModernCopy& copy) {
  return copy.Kind != TModernCopyKind::RowThumb
             ? kDisplayCopyQuality
             : kRowThumbQuality[std::clamp((copy.Size + kRowHeight / 2) / kRowHeight, 1, 3) - 1];
}

// This is the key of the comparison table, so copies of the same kind and dimensions from
// different pictures fall into one row.
std::string CopyName(const TModernCopy& copy) {
  return (copy.Kind == TModernCopyKind::RowThumb ? "row " : "display ") +
         std::to_string(copy.Width) + "x" + std::to_string(copy.Height);
}

double PsnrOf(double squares, double count) {
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * count / squares);
}

// Planes of different sizes give 0 dB, which the minimums in main then report as the worst result.
// Pixels are read through Row, so only Width() samples of each row are compared.
double Psnr(const TPlane& a, const TPlane& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 0;
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const double d = static_cast<double>(a.Row(y)[x]) - b.Row(y)[x];
      sum += d * d;
    }
  return PsnrOf(sum, static_cast<double>(a.Width()) * a.Height());
}

// An RGB copy as the encoder sees it: JFIF YCbCr, the chroma averaged
// over 2 x 2 pixels.
TYccPlanes AsEncoded(const Bitmap& rgb) {
  // Full-range YCbCr is computed per pixel, and then each 2 x 2 block of chroma is averaged with
  // rounding (+2 before / 4). Y needs no clamp because its weights sum to 1 and the channels are
  // within 0..255.
  TYccPlanes p;
  const int w = rgb.Width(), h = rgb.Height();
  p.Y.Reshape(w, h);
  TPlane cb, cr;
  cb.Reshape(w, h);
  cr.Reshape(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The bitmap holds 3 bytes per pixel in blue, green, red order, so px[0] is blue.
      const std::uint8_t* px = rgb.Row(y) + 3 * x;
      const double b = px[0], g = px[1], r = px[2];
      p.Y.Row(y)[x] = static_cast<std::uint8_t>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
      cb.Row(y)[x] = static_cast<std::uint8_t>(
          std::clamp(std::lround(-0.168736 * r - 0.331264 * g + 0.5 * b + 128), 0L, 255L));
      cr.Row(y)[x] = static_cast<std::uint8_t>(
          std::clamp(std::lround(0.5 * r - 0.418688 * g - 0.081312 * b + 128), 0L, 255L));
    }
  // Odd sizes round up. For w = 5, cw = 3, and the last chroma column averages column 4 with
  // itself because x1 is clamped to w - 1.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  p.Cb.Reshape(cw, ch);
  p.Cr.Reshape(cw, ch);
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x) {
      const int x1 = std::min(2 * x + 1, w - 1), y1 = std::min(2 * y + 1, h - 1);
      p.Cb.Row(y)[x] = static_cast<std::uint8_t>(
          (cb.Row(2 * y)[2 * x] + cb.Row(2 * y)[x1] + cb.Row(y1)[2 * x] + cb.Row(y1)[x1] + 2) / 4);
      p.Cr.Row(y)[x] = static_cast<std::uint8_t>(
          (cr.Row(2 * y)[2 * x] + cr.Row(2 * y)[x1] + cr.Row(y1)[2 * x] + cr.Row(y1)[x1] + 2) / 4);
    }
  return p;
}

// The defaults of 99 let the first std::min in main take any real value.
struct TPlanePsnr {
  double Y = 99, Cb = 99, Cr = 99;
};
TPlanePsnr Psnr(const TYccPlanes& a, const TYccPlanes& b) {
  return {Psnr(a.Y, b.Y), Psnr(a.Cb, b.Cb), Psnr(a.Cr, b.Cr)};
}
// Both JPEGs are decoded to planes at full size (a limit of 0). If either decode fails, the result
// is 0 dB on every plane.
TPlanePsnr PlanePsnr(const std::string& a, const std::string& b) {
  TYccPlanes x, y;
  if (!DecodeJpegPlanesInto(a, x, 0) || !DecodeJpegPlanesInto(b, y, 0)) return {0, 0, 0};
  return Psnr(x, y);
}

// Both JPEGs are decoded to RGB at full size and compared over Stride * Height bytes, so any row
// padding is compared too. A failed decode or a size mismatch gives 0 dB.
double Psnr(const std::string& a, const std::string& b) {
  Bitmap x, y;
  if (!DecodeImageInto(ImageKind::JPEG, a, x, kColorWhite, nullptr, 0) ||
      !DecodeImageInto(ImageKind::JPEG, b, y, kColorWhite, nullptr, 0) ||
      x.Width() != y.Width() || x.Height() != y.Height())
    return 0;
  double sum = 0;
  const std::size_t n = x.Stride() * static_cast<std::size_t>(x.Height());
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(x.Pixels()[i]) - y.Pixels()[i];
    sum += d * d;
  }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

}  // namespace

int main(int argc, char** argv) {
  TGallerySet options;
  options.PageStyle = TPageStyle::Modern;
  bool rgbWay = true, planarWay = true;
  int first = 1;
  // Only argv[1] is checked, so just one of the two flags takes effect. With neither flag, both
  // ways run and are compared.
  if (argc > 1 && std::strcmp(argv[1], "--planar") == 0) rgbWay = false, first = 2;
  if (argc > 1 && std::strcmp(argv[1], "--rgb") == 0) planarWay = false, first = 2;
  TStages rgbStages, planarStages;
  // Copy name -> lowest PSNR, sum of size ratios, count.
  struct TCompare {
    // LowestPsnr compares the two encodings decoded to RGB. Floor compares the RGB encoding with
    // its own planes encoded. Ratios sums planar size over RGB size, and Count divides it.
    double LowestPsnr = 99, Ratios = 0, Floor = 99;
    double ClippedSquares = 0, Squares = 0;  // of the luma as made
    TPlanePsnr Made, Encoded;  // lowest per plane, before and after encoding
    int Count = 0;
  };
  std::map<std::string, TCompare> compared;
  std::vector<std::string> order;
  std::string bytes;
  Bitmap picture;
  TYccPlanes planes;
  int pictures = 0;
  for (int i = first; i < argc; ++i) {
    // Unreadable and non-JPEG files are skipped without a message and are not counted in pictures.
    if (!ReadImageFileInto(argv[i], bytes)) continue;
    int w = 0, h = 0;
    if (!JpegHeaderSize(bytes, w, h)) continue;
    // Both ways decode with the same minLongSide, which is derived from the larger side of the
    // classic thumbnail box, so both chains start from pictures decoded under the same limit.
    const int thumbBox = std::max(options.Thumb_MaxWidth, options.Thumb_MaxHeight);
    const int minLongSide = QuickDecodeLongSide(w, h, thumbBox);
    std::vector<TModernCopy> copies = ModernCopiesFor(w, h, true);
    std::vector<TChainSize> sizes;
    // sizes follows copies in order, so the k that ResampleChain passes to its callback indexes
    // copies, the JPEG vectors and the comparison vectors alike.
    for (const TModernCopy& copy : copies) sizes.push_back({copy.Width, copy.Height});
    std::vector<std::string> rgbJpegs(copies.size()), planarJpegs(copies.size());
    std::vector<TYccPlanes> rgbMade(copies.size()), planarMade(copies.size());
    // The RGB copies encoded from their own YCbCr (rounded by us rather
    // than by the encoder): how close any copy from planes can come.
    std::vector<std::string> rgbFloor(copies.size());
    // Where the RGB copy has a channel at 0 or 255, which may be clipped.
    std::vector<TPlane> rgbClipped(copies.size());

    if (rgbWay) {
      double t = CpuMs();
      // A failed RGB decode drops the picture before the planar way runs, and before pictures is
      // counted.
      if (!DecodeImageInto(ImageKind::JPEG, bytes, picture, kColorWhite, nullptr, minLongSide))
        continue;
      rgbStages.Add("decode", CpuMs() - t);
      t = CpuMs();
      auto thumb = MakeThumbnail(picture, options);
      if (thumb) EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true);
      rgbStages.Add("classic thumbnail", CpuMs() - t);
      t = CpuMs();
      // t is reset at the end of each callback, so the comparison work below (AsEncoded, the clip
      // mask, the floor encoding) is not counted in the next resample time.
      ResampleChain(picture, sizes, [&](std::size_t k, const Bitmap& made) {
        rgbStages.Add("resample", CpuMs() - t);
        t = CpuMs();
        rgbJpegs[k] = EncodeBitmapAsJPEG(made, Quality(copies[k]), false).value_or("");
        rgbStages.Add("encode", CpuMs() - t);
        // This work is needed only when both ways run and are compared, so a --rgb run under
        // callgrind measures just the run's own calls.
        if (planarWay) {
          rgbMade[k] = AsEncoded(made);
          rgbClipped[k].Reshape(made.Width(), made.Height());
          for (int y = 0; y < made.Height(); ++y)
            for (int x = 0; x < made.Width(); ++x) {
              const std::uint8_t* px = made.Row(y) + 3 * x;
              // A pixel is marked when any of its channels is 0 or 255.
              rgbClipped[k].Row(y)[x] = std::min({px[0], px[1], px[2]}) == 0 ||
                                        std::max({px[0], px[1], px[2]}) == 255;
            }
          // The RGB copy's own planes, rounded here, are encoded at the copy's quality. Comparing
          // this encoding with the RGB one gives the floor a planar copy can reach.
          rgbFloor[k] = EncodePlanesAsJPEG(rgbMade[k], Quality(copies[k])).value_or("");
        }
        t = CpuMs();
        return true;
      });
    }
    if (planarWay) {
      double t = CpuMs();
      if (!DecodeJpegPlanesInto(bytes, planes, minLongSide)) {
        std::fprintf(stderr, "not planar: %s\n", argv[i]);
        continue;
      }
      planarStages.Add("decode", CpuMs() - t);
      // thumbFrom is the narrowest copy that still covers the classic thumbnail's fit. For
      // example, with a fit of 160 x 120 and copies 1200, 400 and 240 wide, all tall enough, it
      // picks the 240-wide one. If no copy covers the fit, thumbFrom stays at copies.size() and
      // the planar way makes no classic thumbnail.
      const TPixelSize fit =
          FitSize(planes.Width(), planes.Height(), options.Thumb_MaxWidth, options.Thumb_MaxHeight);
      std::size_t thumbFrom = copies.size();
      for (std::size_t k = 0; k < copies.size(); ++k)
        if (copies[k].Width >= fit.Width && copies[k].Height >= fit.Height &&
            (thumbFrom == copies.size() || copies[k].Width < copies[thumbFrom].Width))
          thumbFrom = k;
      t = CpuMs();
      ResampleChain(planes, sizes, [&](std::size_t k, const TYccPlanes& made) {
        planarStages.Add("resample", CpuMs() - t);
        t = CpuMs();
        planarJpegs[k] = EncodePlanesAsJPEG(made, Quality(copies[k])).value_or("");
        planarStages.Add("encode", CpuMs() - t);
        if (rgbWay) planarMade[k] = made;
        t = CpuMs();
        // Only the chosen copy is turned into RGB for the classic thumbnail, but the stage is
        // added on every callback, so its mean also holds the small time of the other checks.
        if (k == thumbFrom && PlanesToBitmap(made, picture))
          if (auto thumb = MakeThumbnail(picture, options))
            EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true);
        planarStages.Add("classic thumbnail", CpuMs() - t);
        t = CpuMs();
        return true;
      });
    }
    ++pictures;
    // The comparisons need copies from both ways.
    if (!rgbWay || !planarWay) continue;
    for (std::size_t k = 0; k < copies.size(); ++k) {
      const std::string name = CopyName(copies[k]);
      if (!compared.count(name)) order.push_back(name);
      TCompare& c = compared[name];
      c.LowestPsnr = std::min(c.LowestPsnr, Psnr(rgbJpegs[k], planarJpegs[k]));
      c.Floor = std::min(c.Floor, Psnr(rgbJpegs[k], rgbFloor[k]));
      auto lowest = [](TPlanePsnr& into, const TPlanePsnr& p) {
        into = {std::min(into.Y, p.Y), std::min(into.Cb, p.Cb), std::min(into.Cr, p.Cr)};
      };
      lowest(c.Made, Psnr(rgbMade[k], planarMade[k]));
      // The luma squared error is summed over every pixel, and separately over pixels the clip
      // mask marks. Their ratio is the share of the error at clipped pixels. Both planes were
      // resampled to the same sizes entry, so their dimensions match.
      for (int y = 0; y < rgbMade[k].Y.Height(); ++y)
        for (int x = 0; x < rgbMade[k].Y.Width(); ++x) {
          const double d = static_cast<double>(rgbMade[k].Y.Row(y)[x]) - planarMade[k].Y.Row(y)[x];
          c.Squares += d * d;
          if (rgbClipped[k].Row(y)[x]) c.ClippedSquares += d * d;
        }
      lowest(c.Encoded, PlanePsnr(rgbJpegs[k], planarJpegs[k]));
      // std::max guards against an empty RGB encoding (value_or("")) so the division never divides
      // by zero.
      c.Ratios += static_cast<double>(planarJpegs[k].size()) / std::max<std::size_t>(rgbJpegs[k].size(), 1);
      ++c.Count;
    }
  }
  // With no picture measured there is nothing to divide by, so the program exits with 1.
  if (pictures == 0) return 1;
  if (rgbWay) rgbStages.Print("through RGB:", pictures);
  if (planarWay) planarStages.Print("from the planes:", pictures);
  if (!order.empty()) {
    std::printf(
        "\n| copy | lowest PSNR (RGB) | floor | luma error at 0 or 255 | Y, Cb, Cr as made | Y, Cb, Cr as encoded | mean size, "
        "planar / RGB |\n|---|---|---|---|---|---|---|\n");
    for (const std::string& name : order) {
      const TCompare& c = compared[name];
      // std::max(c.Squares, 1.0) keeps the percentage finite when the luma error is 0.
      std::printf("| %s | %.1f dB | %.1f dB | %.0f %% | %.1f, %.1f, %.1f | %.1f, %.1f, %.1f | %.3f |\n",
                  name.c_str(), c.LowestPsnr, c.Floor, 100 * c.ClippedSquares / std::max(c.Squares, 1.0), c.Made.Y, c.Made.Cb, c.Made.Cr, c.Encoded.Y, c.Encoded.Cb,
                  c.Encoded.Cr, c.Ratios / c.Count);
    }
  }
  return 0;
}
