#pragma once
// The gallery's copy of a video: one that every current browser plays,
// written whole or not at all.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/FitSize.h"
#include "video/VideoProbe.h"

namespace zelvora {

// When a video is converted rather than copied.
enum class TVideoConvert { Needed, Always, Never };

std::string_view VideoConvertName(TVideoConvert convert);  // "needed", "always", "never"
// Any letter case, blanks around ignored; nullopt for another word.
std::optional<TVideoConvert> ParseVideoConvert(std::string_view text);

enum class TVideoCopyKind {
  Remux,    // the streams as they are, in a fresh MP4 or WebM file
  Convert,  // H.264 High and AAC in MP4
  AsIs,     // the file's bytes: nothing a browser plays can be made without converting
};

struct TVideoCopyPlan {
  TVideoCopyKind Kind = TVideoCopyKind::Convert;
  std::string_view Extension;  // ".mp4", ".webm"; empty for AsIs (the source's own)
};

// H.264 with AAC (or silent) in 8-bit 4:2:0 becomes an MP4 file, VP9 with
// Opus (or silent) a WebM file, both losslessly; anything else is
// converted, unless convert is Never (then its bytes are copied), and
// Always converts everything.
TVideoCopyPlan PlanVideoCopy(const TVideoInfo& info, TVideoConvert convert);

// What a converted copy is encoded with: x264 at a constant quality, and
// AAC sound.
struct TVideoEncoding {
  const char* Preset = "medium";
  int Quality = 23;  // x264's crf: lower is better and larger
  const char* Profile = "high";
  int AudioBitRatePerChannel = 64000;
};
inline constexpr TVideoEncoding kVideoEncoding{};

// The encoding as the gallery index remembers a converted copy's:
// "h264 crf 23", with the settings that differ from the first release's
// added, so that any change converts again and copies made before keep
// their name.
std::string VideoEncodingName(const TVideoEncoding& encoding = kVideoEncoding);

// The frames of a converted copy as stored, before any turn: no longer
// than maxSide on the long side (0 or less: no limit), never enlarged, and
// even sides, as 4:2:0 needs them (at least 2).
TPixelSize ConvertedFrameSize(int width, int height, int maxSide);

struct TVideoCopyOptions {
  // Longest side of a converted video; a smaller one keeps its size.
  int MaxSize = 1920;
  // Leaves out QuickTime's location, Apple's ISO 6709 key and the XMP.
  bool RemoveLocation = false;
  // Work done, 0 to 1, reported as the copy grows.
  std::function<void(double)> Progress;
  // Asked between packets and while FFmpeg waits; true stops the copy
  // within a second and leaves nothing at the target.
  std::function<bool()> Stop;
};

// Writes the copy of source at target through a temporary file that is
// renamed only when complete. TVideoProblem::None on success. AsIs plans
// are the caller's (a plain file copy).
TVideoProblem WriteVideoCopy(std::string_view source, std::string_view target,
                             TVideoCopyKind kind, const TVideoCopyOptions& options);

}  // namespace zelvora
