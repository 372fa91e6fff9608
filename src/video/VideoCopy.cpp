/*
 * Decides how the gallery's copy of a video is made and names its encoding. The writing itself is
 * handed to the video module, so without the module nothing is written.
 */
#include "video/VideoCopy.h"

#include <algorithm>
#include <cmath>

#include "util/TextUtils.h"
#include "video/VideoBackend.h"

namespace zelvora {

namespace {

// Both remux tests need the named video codec in browser pixels, with either no sound or the one
// audio codec that the container pairs with it.
bool IsRemuxableToMp4(const TVideoInfo& info) {
  return info.VideoCodec == "h264" && info.BrowserPixels &&
         (info.AudioCodec.empty() || info.AudioCodec == "aac");
}

bool IsRemuxableToWebm(const TVideoInfo& info) {
  return info.VideoCodec == "vp9" && info.BrowserPixels &&
         (info.AudioCodec.empty() || info.AudioCodec == "opus");
}

}  // namespace

std::string VideoEncodingName(const TVideoEncoding& encoding) {
  // What the first converted copies were made with; their name gave only
  // the quality. Never changed, or their copies would all be made again.
  constexpr TVideoEncoding first{"medium", 23, "high", 64000};
  // For example, Quality 20 and Preset "slow", with the rest as in the first encoding, give "h264
  // crf 20 preset slow"; the defaults give just "h264 crf 23".
  std::string name = "h264 crf " + std::to_string(encoding.Quality);
  if (std::string_view(encoding.Preset) != first.Preset)
    name += std::string(" preset ") + encoding.Preset;
  if (std::string_view(encoding.Profile) != first.Profile)
    name += std::string(" profile ") + encoding.Profile;
  if (encoding.AudioBitRatePerChannel != first.AudioBitRatePerChannel)
    name += " aac " + std::to_string(encoding.AudioBitRatePerChannel);
  return name;
}

TPixelSize ConvertedFrameSize(int width, int height, int maxSide) {
  const int longSide = std::max(width, height);
  const double scale =
      maxSide > 0 && longSide > maxSide ? static_cast<double>(maxSide) / longSide : 1.0;
  // For example, 3840x2160 with maxSide 1920 scales by 0.5 to 1920x1080. Without a limit, 1001x563
  // becomes 1000x562, because & ~1 drops the odd bit, and max keeps each side at least 2.
  return {std::max(2, static_cast<int>(std::lround(width * scale)) & ~1),
          std::max(2, static_cast<int>(std::lround(height * scale)) & ~1)};
}

std::string_view VideoConvertName(TVideoConvert convert) {
  switch (convert) {
    case TVideoConvert::Always: return "always";
    case TVideoConvert::Never: return "never";
    case TVideoConvert::Needed: break;
  }
  // Needed, and any value outside the three, ends here.
  return "needed";
}

std::optional<TVideoConvert> ParseVideoConvert(std::string_view text) {
  const std::string word = LowerCase(Trim(text));
  for (const TVideoConvert convert :
       {TVideoConvert::Needed, TVideoConvert::Always, TVideoConvert::Never})
    if (word == VideoConvertName(convert)) return convert;
  return std::nullopt;
}

TVideoCopyPlan PlanVideoCopy(const TVideoInfo& info, TVideoConvert convert) {
  // Always is tested before the remux tests and Never only after them, so a remuxable video is
  // still remuxed under Never.
  if (convert == TVideoConvert::Always) return {TVideoCopyKind::Convert, ".mp4"};
  if (IsRemuxableToMp4(info)) return {TVideoCopyKind::Remux, ".mp4"};
  if (IsRemuxableToWebm(info)) return {TVideoCopyKind::Remux, ".webm"};
  if (convert == TVideoConvert::Never) return {TVideoCopyKind::AsIs, {}};
  return {TVideoCopyKind::Convert, ".mp4"};
}

TVideoProblem WriteVideoCopy(std::string_view source, std::string_view target,
                             TVideoCopyKind kind, const TVideoCopyOptions& options) {
  // AsIs needs no encoder, so the module is never asked and the caller copies the bytes itself.
  if (kind == TVideoCopyKind::AsIs) return TVideoProblem::CannotConvert;
  const video_detail::TVideoBackend* backend = video_detail::VideoBackend();
  if (!backend) return TVideoProblem::NoVideoSupport;
  return backend->WriteCopy(source, target, kind, options);
}

}  // namespace zelvora
