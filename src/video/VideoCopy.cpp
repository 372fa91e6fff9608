#include "video/VideoCopy.h"

#include "util/TextUtils.h"
#include "video/MediaOutput.h"
#include "video/VideoConvert.h"

namespace zelvora {

namespace {

using namespace video_detail;

bool IsRemuxableToMp4(const TVideoInfo& info) {
  return info.VideoCodec == "h264" && info.BrowserPixels &&
         (info.AudioCodec.empty() || info.AudioCodec == "aac");
}

bool IsRemuxableToWebm(const TVideoInfo& info) {
  return info.VideoCodec == "vp9" && info.BrowserPixels &&
         (info.AudioCodec.empty() || info.AudioCodec == "opus");
}

// Copies the video stream and the chosen sound, packets untouched.
TVideoProblem Remux(TMediaInput& input, TMediaOutput& output, const TVideoCopyOptions& options,
                    double seconds) {
  AVFormatContext* in = input.Format();
  const int videoIndex = input.VideoStream();
  const int audioIndex = input.AudioStream();
  int outIndex[2] = {-1, -1};
  int count = 0;
  for (const int index : {videoIndex, audioIndex}) {
    if (index < 0) continue;
    const AVStream* source = in->streams[index];
    AVStream* stream = output.AddStream(*source, options.RemoveLocation);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
      return TVideoProblem::CannotConvert;
    // The source container's tag may mean nothing in the target's.
    stream->codecpar->codec_tag = 0;
    outIndex[index == videoIndex ? 0 : 1] = count++;
  }
  input.ReadOnly(videoIndex, audioIndex);
  output.CopyMetadata(*in, options.RemoveLocation);
  if (!output.Start()) return TVideoProblem::CannotConvert;

  TPacketPtr packet(av_packet_alloc());
  if (!packet) return TVideoProblem::CannotConvert;
  const AVStream* video = in->streams[videoIndex];
  for (;;) {
    if (options.Stop && options.Stop()) return TVideoProblem::Cancelled;
    const int read = av_read_frame(in, packet.get());
    if (read == AVERROR_EOF) break;
    if (read < 0) return options.Stop && options.Stop() ? TVideoProblem::Cancelled
                                                        : TVideoProblem::NotAVideo;
    const int index = packet->stream_index;
    const int target = index == videoIndex ? outIndex[0] : index == audioIndex ? outIndex[1] : -1;
    if (target < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    if (index == videoIndex && options.Progress && packet->dts != AV_NOPTS_VALUE && seconds > 0)
      options.Progress(std::min(1.0, (packet->dts - (video->start_time == AV_NOPTS_VALUE
                                                          ? 0
                                                          : video->start_time)) *
                                         av_q2d(video->time_base) / seconds));
    av_packet_rescale_ts(packet.get(), in->streams[index]->time_base,
                         output.Format()->streams[target]->time_base);
    packet->stream_index = target;
    packet->pos = -1;
    if (!output.Write(*packet)) return TVideoProblem::WriteFailed;
  }
  return output.Finish() ? TVideoProblem::None : TVideoProblem::WriteFailed;
}

}  // namespace

std::string_view VideoConvertName(TVideoConvert convert) {
  switch (convert) {
    case TVideoConvert::Always: return "always";
    case TVideoConvert::Never: return "never";
    case TVideoConvert::Needed: break;
  }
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
  if (convert == TVideoConvert::Always) return {TVideoCopyKind::Convert, ".mp4"};
  if (IsRemuxableToMp4(info)) return {TVideoCopyKind::Remux, ".mp4"};
  if (IsRemuxableToWebm(info)) return {TVideoCopyKind::Remux, ".webm"};
  if (convert == TVideoConvert::Never) return {TVideoCopyKind::AsIs, {}};
  return {TVideoCopyKind::Convert, ".mp4"};
}

TVideoProblem WriteVideoCopy(std::string_view source, std::string_view target,
                             TVideoCopyKind kind, const TVideoCopyOptions& options) {
  if (kind == TVideoCopyKind::AsIs) return TVideoProblem::CannotConvert;
  TInterrupt interrupt;
  if (options.Stop) interrupt.SetStop(options.Stop);
  TMediaInput input;
  if (!input.OpenFile(source, &interrupt))
    return interrupt.Due() ? TVideoProblem::Cancelled : TVideoProblem::NotAVideo;
  TVideoInfo info;
  DescribeInput(input, info);
  if (!info.Ok()) return info.Problem;
  TMediaOutput output;
  if (!output.Create(target, &interrupt)) return TVideoProblem::WriteFailed;
  const TVideoProblem problem = kind == TVideoCopyKind::Remux
                                    ? Remux(input, output, options, info.Seconds)
                                    : Convert(input, output, options, info.Seconds);
  if (options.Progress && problem == TVideoProblem::None) options.Progress(1.0);
  return problem;
}

}  // namespace zelvora
