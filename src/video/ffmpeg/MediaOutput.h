#pragma once
// The file a copy is written to, for the units of src/video. Private to
// src/video.

#include <string>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

#include "video/ffmpeg/MediaInput.h"

namespace zelvora::video_detail {

class TMediaOutput {
 public:
  TMediaOutput() = default;
  TMediaOutput(const TMediaOutput&) = delete;
  TMediaOutput& operator=(const TMediaOutput&) = delete;
  // Removes the temporary file unless Finish succeeded.
  ~TMediaOutput();

  // A muxer of the container for target's extension (".mp4" or ".webm"),
  // writing to a temporary file beside target.
  bool Create(std::string_view target, TInterrupt* interrupt);
  AVFormatContext* Format() const { return format_; }

  // A new stream like the input's: its time base, its turn and its
  // metadata (without a place when removeLocation).
  AVStream* AddStream(const AVStream& like, bool removeLocation);
  // The file's metadata from the input's, without a place when asked.
  void CopyMetadata(const AVFormatContext& input, bool removeLocation);

  // Writes the header; MP4 files get their index at the front.
  bool Start();
  bool Write(AVPacket& packet);
  // Writes the trailer and gives the file the target's name.
  bool Finish();

 private:
  AVFormatContext* format_ = nullptr;
  std::string temporary_;
  std::string target_;
  bool finished_ = false;
};

}  // namespace zelvora::video_detail
