#pragma once
// Parts of the program whose libraries are many or slow to load live in
// modules of their own, loaded at their first use rather than at every
// start: FFmpeg's for videos, libheif's coders for HEIF and AVIF pictures.
// Each module has one entry point that hands over a table of its work.

#include <string>
#include <string_view>

namespace zelvora {

inline constexpr char kVideoModule[] = "zelvora-video.so";
inline constexpr char kHeifModule[] = "zelvora-heif.so";

// The module's file: beside the program, in ../libexec/zelvora/ of an
// installed one, or in $ZELVORA_BUILD_DIR for the tests; empty when none
// is found.
std::string ProgramModulePath(std::string_view name);

// Loads the module and calls its entry point (extern "C", no arguments);
// its answer, or nullptr when the module is missing or cannot be loaded.
// The module stays loaded for the program's life.
const void* LoadProgramModule(std::string_view name, const char* entry);

}  // namespace zelvora
