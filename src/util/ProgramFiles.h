#pragma once
// The files that come with the program and live beside it: its decoding
// helper, and the modules that hold the parts whose libraries are many or
// slow to load (FFmpeg's for videos, libheif's coders for HEIF and AVIF
// pictures), loaded at their first use rather than at every start.

#include <string>
#include <string_view>

namespace zelvora {

inline constexpr char kVideoModule[] = "zelvora-video.so";
inline constexpr char kHeifModule[] = "zelvora-heif.so";
inline constexpr const char* kProgramModules[] = {kVideoModule, kHeifModule};

// The file name beside the running program, then in ../libexec/zelvora/ of
// an installed one, then in $ZELVORA_BUILD_DIR (the tests run from
// elsewhere); empty when none of them holds it.
std::string FindProgramFile(std::string_view name);

// Loads the module and calls its entry point (extern "C", no arguments),
// which hands over a table whose first member is an int, its version. The
// table, or nullptr when the module is missing, cannot be loaded, or is of
// another version (another build may lay its table out otherwise). The
// module stays loaded for the program's life.
const void* LoadProgramModule(std::string_view name, const char* entry, int version);

}  // namespace zelvora
