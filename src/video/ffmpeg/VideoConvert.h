#pragma once
// Conversion to H.264 High and AAC. Private to src/video: WriteVideoCopy is
// the door.

#include "video/ffmpeg/MediaInput.h"
#include "video/ffmpeg/MediaOutput.h"
#include "video/VideoCopy.h"

namespace zelvora::video_detail {

// Decodes the input's video and chosen sound and encodes them into output,
// which must not have been started. seconds: the clip's duration, for the
// progress.
TVideoProblem Convert(TMediaInput& input, TMediaOutput& output, const TVideoCopyOptions& options,
                      double seconds);

}  // namespace zelvora::video_detail
