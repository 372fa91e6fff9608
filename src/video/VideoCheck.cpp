#include "video/VideoCheck.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/MediaInput.h"

namespace zelvora {

namespace {

using namespace std::chrono_literals;
using namespace video_detail;

constexpr auto kCheckTime = 10s;

bool IsMp4Name(std::string_view path) {
  const std::string extension = LowerCase(ExtensionOf(path));
  return extension == ".mp4" || extension == ".m4v" || extension == ".mov" ||
         extension == ".3gp";
}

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

bool Mp4IndexAtFront(std::string_view path) {
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(file.tellg());
  std::uint64_t at = 0;
  while (at + 8 <= size) {
    unsigned char header[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(header), 8)) return false;
    std::uint64_t boxSize = std::uint64_t{header[0]} << 24 | std::uint64_t{header[1]} << 16 |
                            std::uint64_t{header[2]} << 8 | header[3];
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    if (type == "moov") return true;
    if (type == "mdat") return false;
    if (boxSize == 1) {  // a 64-bit size follows
      if (!file.read(reinterpret_cast<char*>(header + 8), 8)) return false;
      boxSize = 0;
      for (int i = 8; i < 16; ++i) boxSize = boxSize << 8 | header[i];
    } else if (boxSize == 0) {
      return false;  // the last box, running to the end: no index after it
    }
    if (boxSize < 8 || boxSize > size - at) return false;
    at += boxSize;
  }
  return false;
}

TVideoCheck CheckVideoFile(std::string_view path) {
  TVideoCheck check;
  check.IndexAtFront = !IsMp4Name(path) || Mp4IndexAtFront(path);
  TInterrupt interrupt;
  interrupt.SetDeadline(kCheckTime);
  TMediaInput input;
  if (!input.OpenFile(path, &interrupt)) return check;
  TVideoInfo info;
  DescribeInput(input, info);
  check.HasLocation = info.HasLocation;
  check.Decodes = FirstFrameDecodes(input, interrupt);
  return check;
}

}  // namespace zelvora
