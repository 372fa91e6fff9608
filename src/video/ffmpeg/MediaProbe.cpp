#include "video/ffmpeg/FfmpegVideo.h"
#include "video/ffmpeg/MediaInput.h"

namespace zelvora::video_detail {

namespace {

using namespace std::chrono_literals;

// Reading the index and a few packets takes milliseconds; a file that
// keeps FFmpeg busy longer is built to do so.
constexpr auto kProbeTime = 10s;
constexpr auto kCheckTime = 10s;

bool FirstFrameDecodes(TMediaInput& input, const TInterrupt& interrupt) {
  const int streamIndex = input.VideoStream();
  if (streamIndex < 0) return false;
  TCodecPtr decoder = OpenDecoder(input.Format()->streams[streamIndex], 1);
  TPacketPtr packet(av_packet_alloc());
  TFramePtr frame(av_frame_alloc());
  if (!decoder || !packet || !frame) return false;
  // A decoder holds back a few frames; a file whose first frame is not out
  // after this many packets does not decode.
  for (int packets = 0; packets < 300 && !interrupt.Due();) {
    if (av_read_frame(input.Format(), packet.get()) < 0) break;
    const bool ours = packet->stream_index == streamIndex;
    if (ours) {
      ++packets;
      avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
    if (ours && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) return true;
  }
  avcodec_send_packet(decoder.get(), nullptr);
  return avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
}

}  // namespace

TVideoInfo ProbeMedia(std::string_view source, bool inMemory) {
  TVideoInfo info;
  TInterrupt interrupt;
  interrupt.SetDeadline(kProbeTime);
  TMediaInput input;
  if (!input.Open(source, inMemory, &interrupt)) return info;
  DescribeInput(input, info);
  return info;
}

void CheckMedia(std::string_view path, TVideoCheck& check) {
  TInterrupt interrupt;
  interrupt.SetDeadline(kCheckTime);
  TMediaInput input;
  if (!input.OpenFile(path, &interrupt)) return;
  TVideoInfo info;
  DescribeInput(input, info);
  check.HasLocation = info.HasLocation;
  check.Decodes = FirstFrameDecodes(input, interrupt);
}

}  // namespace zelvora::video_detail
