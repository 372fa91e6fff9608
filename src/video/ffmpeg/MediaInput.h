#pragma once
// An opened media file for the units of src/video. Private to src/video:
// no FFmpeg header reaches a public header.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "video/VideoProbe.h"

namespace zelvora::video_detail {

struct TCodecCloser {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct TFrameCloser {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TPacketCloser {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using TCodecPtr = std::unique_ptr<AVCodecContext, TCodecCloser>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameCloser>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketCloser>;

// When blocking work inside FFmpeg must give up: past a deadline, or when
// the caller's stop question says so. FFmpeg asks between reads.
class TInterrupt {
 public:
  void SetDeadline(std::chrono::steady_clock::duration fromNow);
  void SetStop(std::function<bool()> stop) { stop_ = std::move(stop); }
  bool Due() const;

 private:
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::function<bool()> stop_;
};

// A file opened and its streams read, from a path or from memory.
class TMediaInput {
 public:
  TMediaInput() = default;
  TMediaInput(const TMediaInput&) = delete;
  TMediaInput& operator=(const TMediaInput&) = delete;
  ~TMediaInput();

  // False when the file is no media file FFmpeg can read.
  bool OpenFile(std::string_view path, TInterrupt* interrupt);
  // bytes must outlive this object.
  bool OpenBytes(std::string_view bytes, TInterrupt* interrupt);
  // OpenBytes when inMemory, else OpenFile.
  bool Open(std::string_view source, bool inMemory, TInterrupt* interrupt) {
    return inMemory ? OpenBytes(source, interrupt) : OpenFile(source, interrupt);
  }

  AVFormatContext* Format() const { return format_; }
  // The stream a copy and the poster take: the first video stream that is
  // no cover picture; -1 when there is none.
  int VideoStream() const;
  // The sound a copy keeps: FFmpeg's best audio stream; -1 when silent.
  int AudioStream() const;
  // Reading skips every stream but these two (-1: none).
  void ReadOnly(int stream, int otherStream);

 private:
  bool Finish(TInterrupt* interrupt);

  AVFormatContext* format_ = nullptr;
  AVIOContext* memoryIo_ = nullptr;
  std::string_view bytes_;
  std::int64_t position_ = 0;
};

// The turn (clockwise degrees) that shows the stream upright, from its
// display matrix; 0 without one, -1 when it is no quarter turn.
int StreamRotation(const AVStream* stream);

// A decoder opened for the stream; nullptr when FFmpeg has none for it.
TCodecPtr OpenDecoder(const AVStream* stream, int threads);

// Whether a metadata key of a file or stream may tell where it was shot,
// in any letter case: QuickTime's "location" and Apple's ISO 6709 key,
// Matroska's "LOCATION", "RECORDING_LOCATION" and "COUNTRY", any key that
// speaks of GPS or coordinates, and the XMP packet. A copy without the
// place leaves these out; since a QuickTime copy writes every other key,
// the net is wide.
bool IsPlaceKey(std::string_view key);

// Fills info from an opened input (every field, Problem included).
void DescribeInput(const TMediaInput& input, TVideoInfo& info);

}  // namespace zelvora::video_detail
