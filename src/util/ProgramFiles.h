#pragma once
// The files that come with the program and live beside it: its helper
// program and its loadable module.

#include <string>
#include <string_view>

namespace zelvora {

// The file name beside the running program, then in ../installedFolder/
// of an installed one ("libexec/zelvora", "lib/zelvora"), then in
// $ZELVORA_BUILD_DIR (the tests run from elsewhere); empty when none of
// them holds it.
std::string FindProgramFile(std::string_view name, std::string_view installedFolder);

}  // namespace zelvora
