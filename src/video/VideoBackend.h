#pragma once
// The video work that needs FFmpeg's libraries, handed over by the module
// zelvora-video.so (util/ProgramFiles.h) at the first video a run meets.
// Private to src/video.

#include <string_view>

// Declared only: the units behind the table include this header, so it
// names their types without including theirs.
namespace zelvora {
enum class TVideoProblem;
enum class TVideoCopyKind;
struct TVideoInfo;
struct TVideoPoster;
struct TVideoCheck;
struct TVideoCopyOptions;
}  // namespace zelvora

namespace zelvora::video_detail {

// Raised whenever this table changes, so that a module of another build is
// refused rather than called wrongly.
inline constexpr int kVideoBackendVersion = 2;

struct TVideoBackend {
  int Version = kVideoBackendVersion;  // first: the loader checks it
  TVideoInfo (*Probe)(std::string_view source, bool inMemory);
  TVideoPoster (*Poster)(std::string_view source, bool inMemory);
  TVideoProblem (*WriteCopy)(std::string_view source, std::string_view target,
                             TVideoCopyKind kind, const TVideoCopyOptions& options);
  // Fills check's Decodes and HasLocation.
  void (*Check)(std::string_view path, TVideoCheck& check);
};

// The loaded table; nullptr when the module is missing or cannot be loaded
// (every video is then refused with TVideoProblem::NoVideoSupport).
const TVideoBackend* VideoBackend();

}  // namespace zelvora::video_detail

// The module's one entry point.
extern "C" const zelvora::video_detail::TVideoBackend* ZelvoraVideoBackend();
