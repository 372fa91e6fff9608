/*
 * Loads a module found through ProgramModulePath with dlopen and returns whatever its entry point
 * hands back, checking no version.
 */
#include "util/ProgramModule.h"

#include <dlfcn.h>

#include "util/ProgramFiles.h"

namespace zelvora {

std::string ProgramModulePath(std::string_view name) {
  return FindProgramFile(name, "libexec/zelvora");
}

const void* LoadProgramModule(std::string_view name, const char* entry) {
  const std::string path = ProgramModulePath(name);
  if (path.empty()) return nullptr;
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  using TEntry = const void* (*)();
  const auto call = reinterpret_cast<TEntry>(::dlsym(module, entry));
  // A missing entry point gives nullptr; the module stays open either way.
  return call ? call() : nullptr;
}

}  // namespace zelvora
