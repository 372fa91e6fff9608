/*
 * Probes videos through the video module and turns problems and durations into text. The file
 * probe and the in-memory probe share one helper, which reports NoVideoSupport when the module is
 * missing.
 */
#include "video/VideoProbe.h"

#include <cmath>
#include <cstdio>

#include "video/VideoBackend.h"

namespace zelvora {

std::string_view VideoProblemText(TVideoProblem problem) {
  switch (problem) {
    // No problem gives an empty text, as does any value outside the listed cases.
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
    case TVideoProblem::NoVideoSupport: return "video support (zelvora-video.so) could not be loaded";
  }
  return "";
}

namespace {

TVideoInfo Probe(std::string_view source, bool inMemory) {
  const video_detail::TVideoBackend* backend = video_detail::VideoBackend();
  if (backend) return backend->Probe(source, inMemory);
  TVideoInfo info;
  info.Problem = TVideoProblem::NoVideoSupport;
  return info;
}

}  // namespace

TVideoInfo ProbeVideoFile(std::string_view path) { return Probe(path, false); }

TVideoInfo ProbeVideoBytes(std::string_view bytes) { return Probe(bytes, true); }

std::string FormatVideoDuration(double seconds) {
  // NaN, infinity, zero and negative times become 0, and then at least 1 s. For example, 0.3
  // rounds to 0 and shows as "0:01".
  long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  if (total < 1) total = 1;
  const long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
  char text[32];
  // For example, 3725 s gives 1 hour, 2 minutes and 5 s as "1:02:05", while 59.6 rounds to 60 and
  // shows as "1:00".
  if (hours > 0)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, rest);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", minutes, rest);
  return text;
}

}  // namespace zelvora
