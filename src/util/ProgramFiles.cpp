/*
 * Finds the files shipped with the program by trying a fixed list of places in order, then loads a
 * module from there with dlopen and accepts the table its entry point hands back only when its
 * leading version matches.
 */
#include "util/ProgramFiles.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zelvora {

namespace fs = std::filesystem;

std::string FindProgramFile(std::string_view name) {
  std::error_code error;
  std::vector<fs::path> candidates;
  // On failure the two places relative to the program are left out, and only the environment
  // variable is tried.
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error && !exe.empty()) {
    candidates.push_back(exe.parent_path() / name);
    candidates.push_back(exe.parent_path().parent_path() / "libexec" / "zelvora" / name);
  }
  // A variable that is set but empty counts as unset.
  if (const char* build = std::getenv("ZELVORA_BUILD_DIR"); build && *build)
    candidates.push_back(fs::path(build) / name);
  for (const fs::path& candidate : candidates) {
    // The error code makes a failed check count as not found rather than throw.
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

const void* LoadProgramModule(std::string_view name, const char* entry, int version) {
  const std::string path = FindProgramFile(name);
  if (path.empty()) return nullptr;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  using TEntry = const void* (*)();
  const auto call = reinterpret_cast<TEntry>(::dlsym(module, entry));
  const void* table = call ? call() : nullptr;
  // A version mismatch returns nullptr, while the module itself stays loaded.
  return table && *static_cast<const int*>(table) == version ? table : nullptr;
}

}  // namespace zelvora
