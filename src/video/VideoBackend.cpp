#include "video/VideoBackend.h"

#ifndef ZELVORA_VIDEO_LINKED
#include <dlfcn.h>

#include "util/ProgramFiles.h"
#endif

namespace zelvora::video_detail {

#ifdef ZELVORA_VIDEO_LINKED

const TVideoBackend* VideoBackend() { return ZelvoraVideoBackend(); }

const std::string& VideoModulePath() {
  static const std::string none;
  return none;
}

#else

namespace {

constexpr char kModuleName[] = "zelvora-video.so";

const TVideoBackend* LoadBackend() {
  const std::string& path = VideoModulePath();
  if (path.empty()) return nullptr;
  // Never closed: the module's threads and tables live as long as the program.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  using TEntry = const TVideoBackend* (*)();
  const auto entry = reinterpret_cast<TEntry>(::dlsym(module, "ZelvoraVideoBackend"));
  const TVideoBackend* backend = entry ? entry() : nullptr;
  // A module of another build may lay its table out otherwise.
  return backend && backend->Version == kVideoBackendVersion ? backend : nullptr;
}

}  // namespace

const TVideoBackend* VideoBackend() {
  static const TVideoBackend* const backend = LoadBackend();
  return backend;
}

const std::string& VideoModulePath() {
  static const std::string path = FindProgramFile(kModuleName, "libexec/zelvora");
  return path;
}

#endif

}  // namespace zelvora::video_detail
