/*
 * Writes a copy of a video, either with its packets untouched or converted. CopyMedia opens the
 * source with an interrupt tied to the caller's stop question, describes it, and returns the
 * source's own problem before any output exists. It then creates the output beside the target and
 * hands both to Remux or Convert, with the clip's length for progress reports. Remux adds output
 * streams for the video and the kept sound, copies the file's tags, and reads packets until end of
 * file, moving each into the output's timing before it writes it.
 */
#include "video/ffmpeg/FfmpegVideo.h"
#include "video/ffmpeg/MediaOutput.h"
#include "video/ffmpeg/VideoConvert.h"

namespace zelvora::video_detail {

namespace {

// Copies the video stream and the chosen sound, packets untouched.
TVideoProblem Remux(TMediaInput& input, TMediaOutput& output, const TVideoCopyOptions& options,
                    double seconds) {
  AVFormatContext* in = input.Format();
  const int videoIndex = input.VideoStream();
  const int audioIndex = input.AudioStream();
  // Slot 0 holds the output index of the video and slot 1 that of the sound; -1 means the stream
  // is not in the copy. A silent clip gets video 0 and leaves slot 1 at -1.
  int outIndex[2] = {-1, -1};
  int count = 0;
  for (const int index : {videoIndex, audioIndex}) {
    // Only the sound can be -1 here, because CopyMedia refuses a file without a usable video
    // stream.
    if (index < 0) continue;
    const AVStream* source = in->streams[index];
    AVStream* stream = output.AddStream(*source, options.RemoveLocation);
    if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
      return TVideoProblem::CannotConvert;
    // The source container's tag may mean nothing in the target's.
    stream->codecpar->codec_tag = 0;
    outIndex[index == videoIndex ? 0 : 1] = count++;
  }
  // Other streams are discarded at the demuxer; the target check below still drops any of their
  // packets that arrive.
  input.ReadOnly(videoIndex, audioIndex);
  // Tags must be set before Start, because the header is where they are written.
  output.CopyMetadata(*in, options.RemoveLocation);
  if (!output.Start()) return TVideoProblem::CannotConvert;

  TPacketPtr packet(av_packet_alloc());
  if (!packet) return TVideoProblem::CannotConvert;
  const AVStream* video = in->streams[videoIndex];
  for (;;) {
    if (options.Stop && options.Stop()) return TVideoProblem::Cancelled;
    const int read = av_read_frame(in, packet.get());
    if (read == AVERROR_EOF) break;
    // The interrupt makes FFmpeg's read fail once the stop question says yes, so a failed read
    // after a stop counts as cancelled rather than as a damaged file.
    if (read < 0) return options.Stop && options.Stop() ? TVideoProblem::Cancelled
                                                        : TVideoProblem::NotAVideo;
    const int index = packet->stream_index;
    const int target = index == videoIndex ? outIndex[0] : index == audioIndex ? outIndex[1] : -1;
    if (target < 0) {
      av_packet_unref(packet.get());
      continue;
    }
    // Progress is the video decode time past the stream's start, in seconds, over the length,
    // capped at 1. With time base 1/90000, start 0 and dts 450000, that is 5 s, which gives 0.25
    // on a 20 s clip.
    if (index == videoIndex && options.Progress && packet->dts != AV_NOPTS_VALUE && seconds > 0)
      options.Progress(std::min(1.0, (packet->dts - (video->start_time == AV_NOPTS_VALUE
                                                          ? 0
                                                          : video->start_time)) *
                                         av_q2d(video->time_base) / seconds));
    // The muxer may choose its own time base when it writes the header, so timestamps are
    // converted from the source stream's base to the output stream's.
    av_packet_rescale_ts(packet.get(), in->streams[index]->time_base,
                         output.Format()->streams[target]->time_base);
    packet->stream_index = target;
    // A byte position in the source means nothing in the target.
    packet->pos = -1;
    if (!output.Write(*packet)) return TVideoProblem::WriteFailed;
  }
  return output.Finish() ? TVideoProblem::None : TVideoProblem::WriteFailed;
}

}  // namespace

TVideoProblem CopyMedia(std::string_view source, std::string_view target, TVideoCopyKind kind,
                        const TVideoCopyOptions& options) {
  // No deadline is set, so only the stop question can interrupt a copy.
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
  // The final 1.0 is sent only on success; the packet-based reports may stop short of it.
  if (options.Progress && problem == TVideoProblem::None) options.Progress(1.0);
  return problem;
}

}  // namespace zelvora::video_detail
