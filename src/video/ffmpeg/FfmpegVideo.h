#pragma once
// The work of the video module, each behind one entry of its table (see
// video/VideoBackend.h). Private to src/video/ffmpeg.

#include <string_view>

#include "video/VideoCheck.h"
#include "video/VideoCopy.h"
#include "video/VideoPoster.h"
#include "video/VideoProbe.h"

namespace zelvora::video_detail {

// source is a path, or the whole file when inMemory.
TVideoInfo ProbeMedia(std::string_view source, bool inMemory);
TVideoPoster MakePoster(std::string_view source, bool inMemory);
TVideoProblem CopyMedia(std::string_view source, std::string_view target, TVideoCopyKind kind,
                        const TVideoCopyOptions& options);
void CheckMedia(std::string_view path, TVideoCheck& check);

}  // namespace zelvora::video_detail
