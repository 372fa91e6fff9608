#pragma once
// What a video file holds, read once through FFmpeg's libraries, with the
// limits that keep a damaged or hostile file from costing more than it may.

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora {

// Why a file cannot be taken as a video. Kept short: the run's summary
// names the file and this reason.
enum class TVideoProblem {
  None,
  NotAVideo,       // unreadable, not a container FFmpeg knows, or cut before its index
  NoVideoStream,   // sound only, or nothing decodable
  NoDuration,      // a duration of 0 or none at all
  TooLarge,        // a side above kMaxVideoSide or a size that is no size
  BadFrameRate,    // frames per second beyond kMaxFrameRate
  BadRotation,     // a turn that is not a quarter turn
  TooLong,         // beyond kMaxVideoSeconds
  NoPicture,       // no frame could be decoded
  Cancelled,       // the caller stopped the work
  WriteFailed,     // the copy could not be written
  CannotConvert,   // no encoder, or the streams cannot be put in the copy
  NoVideoSupport,  // the program's video module is missing or broken
};

// English words for the summary and the terminal ("no video stream").
std::string_view VideoProblemText(TVideoProblem problem);

inline constexpr int kMaxVideoSide = 8192;
inline constexpr double kMaxFrameRate = 1000.0;
// Longer clips are refused: their conversion would take the run for hours.
inline constexpr double kMaxVideoSeconds = 3 * 3600.0;

struct TVideoInfo {
  TVideoProblem Problem = TVideoProblem::NotAVideo;
  // FFmpeg's short names: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "avi".
  std::string Container;
  std::string VideoCodec;  // "h264", "hevc", "vp9", "mjpeg", ...
  std::string AudioCodec;  // of the sound a copy keeps; empty when silent
  int AudioStreams = 0;    // every sound stream; a copy keeps one
  // The pixel format is one every browser decodes (8-bit 4:2:0).
  bool BrowserPixels = false;
  // Frames as stored, and the turn (0, 90, 180, 270, clockwise) that shows
  // them upright.
  int Width = 0;
  int Height = 0;
  int Rotation = 0;
  double Seconds = 0;
  double FrameRate = 0;  // 0 when the file does not say
  std::int64_t BitRate = 0;
  // A place is written in the file: QuickTime's location, Apple's ISO 6709
  // key, or GPS in its XMP.
  bool HasLocation = false;
  // When the clip was recorded, as the container writes it (empty where it
  // does not): QuickTime's and Matroska's creation time (UTC), Apple's
  // date with its offset, Matroska's DATE_RECORDED.
  std::string CreationTime, AppleCreationDate, DateRecorded;

  bool Ok() const { return Problem == TVideoProblem::None; }
  // The size a visitor sees, turned.
  int DisplayWidth() const { return Rotation % 180 ? Height : Width; }
  int DisplayHeight() const { return Rotation % 180 ? Width : Height; }
};

TVideoInfo ProbeVideoFile(std::string_view path);
// The same for a whole file held in memory.
TVideoInfo ProbeVideoBytes(std::string_view bytes);

// "0:42", "12:05", "1:02:03": the duration as a thumbnail shows it,
// rounded to the nearest second; a clip shorter than one second shows 0:01.
std::string FormatVideoDuration(double seconds);

}  // namespace zelvora
