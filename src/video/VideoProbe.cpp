#include "video/VideoProbe.h"

#include <cmath>
#include <cstdio>

#include "video/MediaInput.h"

namespace zelvora {

namespace {

using namespace std::chrono_literals;
using video_detail::TInterrupt;
using video_detail::TMediaInput;

// Reading the index and a few packets takes milliseconds; a file that
// keeps FFmpeg busy longer is built to do so.
constexpr auto kProbeTime = 10s;

TVideoInfo Probe(std::string_view source, bool inMemory) {
  TVideoInfo info;
  TInterrupt interrupt;
  interrupt.SetDeadline(kProbeTime);
  TMediaInput input;
  if (!input.Open(source, inMemory, &interrupt)) return info;
  video_detail::DescribeInput(input, info);
  return info;
}

}  // namespace

std::string_view VideoProblemText(TVideoProblem problem) {
  switch (problem) {
    case TVideoProblem::None: return "";
    case TVideoProblem::NotAVideo: return "not a readable video (damaged or cut short)";
    case TVideoProblem::NoVideoStream: return "no video stream";
    case TVideoProblem::NoDuration: return "no duration";
    case TVideoProblem::TooLarge: return "frame size out of range";
    case TVideoProblem::BadFrameRate: return "frame rate out of range";
    case TVideoProblem::BadRotation: return "rotation is not a quarter turn";
    case TVideoProblem::TooLong: return "longer than 3 hours";
    case TVideoProblem::NoPicture: return "no frame could be decoded";
    case TVideoProblem::Cancelled: return "stopped";
    case TVideoProblem::WriteFailed: return "the copy could not be written";
    case TVideoProblem::CannotConvert: return "cannot be converted";
  }
  return "";
}

TVideoInfo ProbeVideoFile(std::string_view path) { return Probe(path, false); }

TVideoInfo ProbeVideoBytes(std::string_view bytes) { return Probe(bytes, true); }

std::string FormatVideoDuration(double seconds) {
  long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  if (total < 1) total = 1;
  const long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
  char text[32];
  if (hours > 0)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
  return text;
}

}  // namespace zelvora
