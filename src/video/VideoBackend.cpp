#include "video/VideoBackend.h"

#ifndef ZELVORA_MODULES_LINKED
#include "util/ProgramModule.h"
#endif

namespace zelvora::video_detail {

const TVideoBackend* VideoBackend() {
#ifdef ZELVORA_MODULES_LINKED
  return ZelvoraVideoBackend();
#else
  static const TVideoBackend* const backend = [] {
    const auto* loaded = static_cast<const TVideoBackend*>(
        LoadProgramModule(kVideoModule, "ZelvoraVideoBackend"));
    // A module of another build may lay its table out otherwise.
    return loaded && loaded->Version == kVideoBackendVersion ? loaded : nullptr;
  }();
  return backend;
#endif
}

}  // namespace zelvora::video_detail
