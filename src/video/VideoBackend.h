#pragma once
// The video work that needs FFmpeg's libraries. Those pull in some hundred
// and fifty shared libraries, whose loading would cost every start of the
// programs tens of milliseconds and megabytes, so they are loaded only when
// a run meets its first video: the work lives in the module
// zelvora-video.so, found beside the program, in ../libexec/zelvora/ of an
// installed one, or in $ZELVORA_BUILD_DIR for the tests. A build for the
// fuzz targets links it into the program instead. The table is private to
// src/video; the module's path is for all.

#include <string>
#include <string_view>

#include "video/VideoCheck.h"
#include "video/VideoCopy.h"
#include "video/VideoPoster.h"
#include "video/VideoProbe.h"

namespace zelvora::video_detail {

// Raised whenever this table changes, so that a module of another build is
// refused rather than called wrongly.
inline constexpr int kVideoBackendVersion = 1;

struct TVideoBackend {
  int Version = kVideoBackendVersion;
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

// The module's file (empty when none is found or it is linked in), for
// whatever must change when the program's parts change.
const std::string& VideoModulePath();

}  // namespace zelvora::video_detail

// The module's one entry point.
extern "C" const zelvora::video_detail::TVideoBackend* ZelvoraVideoBackend();
