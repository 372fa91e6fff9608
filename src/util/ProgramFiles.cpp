#include "util/ProgramFiles.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zelvora {

namespace fs = std::filesystem;

std::string FindProgramFile(std::string_view name, std::string_view installedFolder) {
  std::error_code error;
  std::vector<fs::path> candidates;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error && !exe.empty()) {
    candidates.push_back(exe.parent_path() / name);
    candidates.push_back(exe.parent_path().parent_path() / installedFolder / name);
  }
  if (const char* build = std::getenv("ZELVORA_BUILD_DIR"); build && *build)
    candidates.push_back(fs::path(build) / name);
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, error)) return candidate.string();
  }
  return {};
}

}  // namespace zelvora
