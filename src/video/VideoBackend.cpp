/*
 * Finds the video module's table, either linked into the program or loaded from the module.
 */
#include "video/VideoBackend.h"

#ifndef ZELVORA_MODULES_LINKED
#include "util/ProgramFiles.h"
#endif

namespace zelvora::video_detail {

const TVideoBackend* VideoBackend() {
#ifdef ZELVORA_MODULES_LINKED
  return ZelvoraVideoBackend();
#else
  // Being static, the module is loaded once, at the first call, and every later call reuses the
  // result, nullptr included.
  static const auto* const backend = static_cast<const TVideoBackend*>(
      LoadProgramModule(kVideoModule, "ZelvoraVideoBackend", kVideoBackendVersion));
  return backend;
#endif
}

}  // namespace zelvora::video_detail
