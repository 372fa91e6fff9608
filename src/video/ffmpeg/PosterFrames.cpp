/*
 * Picks a poster frame from a clip and turns it into an upright bitmap. MakePoster opens and
 * describes the input under a ten-second deadline, opens the video decoder, reads only that
 * stream, and seeks backward to a starting point a tenth of the way in, at most one second. Search
 * feeds packets to the decoder and offers each frame to TPosterSearch. TPosterSearch takes the
 * first frame at or after the start whose brightness is not flat; failing that, it uses the first
 * frame it reached, or the last frame before the start. ToBitmap scales the result to square
 * pixels in BGR with the frame's colour matrix, then turns it upright.
 */
#include "video/ffmpeg/FfmpegVideo.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "imaging/ExifOrientation.h"
#include "video/ffmpeg/MediaInput.h"

namespace zelvora::video_detail {

namespace {

using namespace std::chrono_literals;

constexpr auto kPosterTime = 10s;
// How far past the starting point frames are looked at, in seconds and in
// frames, before the first of them is taken as it is.
constexpr double kSearchSeconds = 5.0;
// Counts only flat frames looked at after the starting point.
constexpr int kSearchFrames = 150;
// A long GOP before the starting point is decoded too; a file whose frames
// never reach it gives up here.
constexpr int kMaxDecodedFrames = 1500;
// Brightness spread (standard deviation, 0..255) below which a frame is
// one flat level: black, white or a blank colour card.
constexpr double kFlatSpread = 6.0;
// Flatness is judged on a 48x48 grey sample of the frame.
constexpr int kSampleSide = 48;

struct TScaleCloser {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Colour matrix and range of the frame, so HD clips (BT.709) and full-range
// MJPEG come out in the colours a browser shows.
void SetColorspace(SwsContext* scale, const AVFrame& frame) {
  int colorspace = frame.colorspace;
  if (colorspace == AVCOL_SPC_UNSPECIFIED)
    colorspace = frame.height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
  const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG ||
                         frame.format == AV_PIX_FMT_YUVJ420P ||
                         frame.format == AV_PIX_FMT_YUVJ422P || frame.format == AV_PIX_FMT_YUVJ444P;
  int* inverse = nullptr;
  int* table = nullptr;
  int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(scale, &inverse, &srcRange, &table, &dstRange, &brightness,
                               &contrast, &saturation) < 0)
    return;  // an RGB source: nothing to choose
  // Only the source matrix and range are replaced; the destination table, range and picture
  // settings stay as read.
  sws_setColorspaceDetails(scale, sws_getCoefficients(colorspace), fullRange ? 1 : 0, table,
                           dstRange, brightness, contrast, saturation);
}

bool IsFlat(const AVFrame& frame, std::unique_ptr<SwsContext, TScaleCloser>& sampler) {
  // The cached context is reused while the frame's size and format stay the same; release and
  // reset hand ownership through the call.
  sampler.reset(sws_getCachedContext(sampler.release(), frame.width, frame.height,
                                     static_cast<AVPixelFormat>(frame.format), kSampleSide,
                                     kSampleSide, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr,
                                     nullptr));
  if (!sampler) return false;
  std::uint8_t samples[kSampleSide * kSampleSide];
  std::uint8_t* planes[4] = {samples, nullptr, nullptr, nullptr};
  int strides[4] = {kSampleSide, 0, 0, 0};
  // Point sampling picks single pixels rather than averages, so the spread below is taken over
  // 2304 real pixel values.
  if (sws_scale(sampler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
    return false;
  double sum = 0, squares = 0;
  for (const std::uint8_t value : samples) {
    sum += value;
    squares += static_cast<double>(value) * value;
  }
  const double count = kSampleSide * kSampleSide;
  const double mean = sum / count;
  // The spread is sqrt(mean of squares minus squared mean), clamped at 0 against rounding. All
  // samples at 16 give 0, which is flat; half at 0 and half at 255 give 127.5, which is not.
  return std::sqrt(std::max(0.0, squares / count - mean * mean)) < kFlatSpread;
}

// The frame as a visitor sees it: square pixels, 24-bit, turned upright.
std::unique_ptr<Bitmap> ToBitmap(const AVFrame& frame, int rotation) {
  int width = frame.width, height = frame.height;
  const AVRational aspect = frame.sample_aspect_ratio;
  // The sample aspect only ever stretches a side: 720x576 at 16:15 becomes 768 wide, and at 8:9
  // becomes 648 high.
  if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
    const double ratio = av_q2d(aspect);
    if (ratio > 1)
      width = static_cast<int>(std::lround(width * ratio));
    else
      height = static_cast<int>(std::lround(height / ratio));
  }
  // Stretching can push a side past the probe's limit, so twice that limit is allowed here.
  if (width < 1 || height < 1 || width > 2 * kMaxVideoSide || height > 2 * kMaxVideoSide)
    return nullptr;
  std::unique_ptr<SwsContext, TScaleCloser> scale(sws_getContext(
      frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
      AV_PIX_FMT_BGR24, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
  if (!scale) return nullptr;
  SetColorspace(scale.get(), frame);
  std::unique_ptr<Bitmap> picture = Bitmap::Create(width, height);
  if (!picture) return nullptr;
  std::uint8_t* planes[4] = {picture->Row(0), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(picture->Stride()), 0, 0, 0};
  // sws_scale returns the number of output rows written; anything short of the full height is a
  // failure.
  if (sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) !=
      height)
    return nullptr;
  // Maps the clockwise turn to EXIF orientation codes: 90 to 6, 180 to 3, 270 to 8, anything else
  // to 1.
  const int orientation = rotation == 90 ? 6 : rotation == 180 ? 3 : rotation == 270 ? 8 : 1;
  if (!ApplyOrientation(*picture, orientation)) return nullptr;
  return picture;
}

class TPosterSearch {
 public:
  TPosterSearch(const AVStream& stream, double startSeconds)
      : timeBase_(stream.time_base),
        start_(stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time) {
    // Bounds are in stream time base. With 1/90000, start 0 and a start point of 1 s, from_ is
    // 90000 and until_ is 540000.
    from_ = start_ + static_cast<std::int64_t>(startSeconds / av_q2d(timeBase_));
    until_ = from_ + static_cast<std::int64_t>(kSearchSeconds / av_q2d(timeBase_));
  }
  std::int64_t From() const { return from_; }

  // Looks at one decoded frame; true when the search is over.
  bool Offer(AVFrame& frame) {
    ++decoded_;
    const std::int64_t time = frame.best_effort_timestamp;
    // A frame without a timestamp counts as reached.
    const bool reached = time == AV_NOPTS_VALUE || time >= from_;
    if (!reached) {
      // Kept in case the clip ends before the starting point.
      Keep(fallback_, frame);
      // Frames before the start only refresh the fallback; the search ends there only at the
      // decoded-frame cap.
      return decoded_ >= kMaxDecodedFrames;
    }
    // candidate_ is the first frame reached, used when every frame looked at is flat.
    if (!candidate_) Keep(candidate_, frame);
    if (!IsFlat(frame, sampler_)) {
      Keep(chosen_, frame);
      return true;
    }
    ++looked_;
    // The search ends after 150 flat frames, past until_, or at 1500 decoded frames in all.
    return looked_ >= kSearchFrames || (time != AV_NOPTS_VALUE && time > until_) ||
           decoded_ >= kMaxDecodedFrames;
  }

  const AVFrame* Result() const {
    if (chosen_) return chosen_.get();
    if (candidate_) return candidate_.get();
    return fallback_.get();
  }

 private:
  // Keeps a new reference to the frame's buffers in the slot, dropping the old one; if referencing
  // fails, the slot is emptied.
  static void Keep(TFramePtr& slot, AVFrame& frame) {
    if (!slot) slot.reset(av_frame_alloc());
    if (!slot) return;
    av_frame_unref(slot.get());
    if (av_frame_ref(slot.get(), &frame) < 0) slot.reset();
  }

  AVRational timeBase_;
  std::int64_t start_;
  std::int64_t from_ = 0;
  std::int64_t until_ = 0;
  int decoded_ = 0;
  int looked_ = 0;
  TFramePtr chosen_, candidate_, fallback_;
  std::unique_ptr<SwsContext, TScaleCloser> sampler_;
};

// Feeds the decoder until the search ends or the file does.
void Search(TMediaInput& input, int streamIndex, AVCodecContext& decoder, TPosterSearch& search,
            const TInterrupt& interrupt) {
  TPacketPtr packet(av_packet_alloc());
  TFramePtr frame(av_frame_alloc());
  if (!packet || !frame) return;
  const auto drain = [&]() {
    // Takes every frame the decoder has ready. Each one is unreferenced after the offer because
    // Keep holds its own reference.
    while (avcodec_receive_frame(&decoder, frame.get()) >= 0) {
      const bool done = search.Offer(*frame);
      av_frame_unref(frame.get());
      if (done) return true;
    }
    return false;
  };
  while (!interrupt.Due()) {
    const int read = av_read_frame(input.Format(), packet.get());
    if (read < 0) break;
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet.get());
      continue;
    }
    const int sent = avcodec_send_packet(&decoder, packet.get());
    av_packet_unref(packet.get());
    // Rejected input data and a full decoder do not end the search; any other send error does.
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) break;
    if (drain()) return;
  }
  // An empty packet flushes the frames the decoder still holds, whether the file ended, a read
  // failed or time ran out.
  avcodec_send_packet(&decoder, nullptr);
  drain();
}

}  // namespace

TVideoPoster MakePoster(std::string_view source, bool inMemory) {
  TVideoPoster poster;
  TInterrupt interrupt;
  interrupt.SetDeadline(kPosterTime);
  TMediaInput input;
  if (!input.Open(source, inMemory, &interrupt)) return poster;
  DescribeInput(input, poster.Info);
  if (!poster.Info.Ok()) return poster;

  const int streamIndex = input.VideoStream();
  // streamIndex is valid here, because Info.Ok requires a decodable video stream.
  AVStream* stream = input.Format()->streams[streamIndex];
  TCodecPtr decoder = OpenDecoder(stream, 0);
  if (!decoder) {
    poster.Info.Problem = TVideoProblem::NoPicture;
    return poster;
  }
  // The sound is discarded too, so reading skips everything but the video.
  input.ReadOnly(streamIndex, -1);

  // The start point is a tenth of the length, at most 1 s: a 4 s clip starts at 0.4 s, a 60 s clip
  // at 1 s.
  TPosterSearch search(*stream, std::min(1.0, poster.Info.Seconds / 10));
  // If seeking to the start point fails, the search falls back to the beginning of the stream.
  if (search.From() > 0 &&
      av_seek_frame(input.Format(), streamIndex, search.From(), AVSEEK_FLAG_BACKWARD) < 0)
    av_seek_frame(input.Format(), streamIndex, 0, AVSEEK_FLAG_BACKWARD);
  Search(input, streamIndex, *decoder, search, interrupt);

  if (const AVFrame* frame = search.Result()) poster.Picture = ToBitmap(*frame, poster.Info.Rotation);
  // NoPicture covers both no frame found and a frame that could not be converted.
  if (!poster.Picture) poster.Info.Problem = TVideoProblem::NoPicture;
  return poster;
}

}  // namespace zelvora::video_detail
