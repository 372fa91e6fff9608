// The entry point of the video module: the table of its work.

#include "video/VideoBackend.h"
#include "video/ffmpeg/FfmpegVideo.h"

extern "C" __attribute__((visibility("default"))) const zelvora::video_detail::TVideoBackend*
ZelvoraVideoBackend() {
  using namespace zelvora::video_detail;
  static const TVideoBackend backend{kVideoBackendVersion, ProbeMedia, MakePoster, CopyMedia,
                                     CheckMedia};
  return &backend;
}
