#pragma once
// How zelvora-make speaks on standard error, and counts what it tells.

#include <cstddef>
#include <iostream>
#include <string>

#include "util/TextUtils.h"

namespace zelvora::cli {

// Names in a message come from folders, files and pictures: nothing of
// theirs reaches the terminal as a control sequence.
inline void Say(const std::string& message) {
  std::cerr << "zelvora-make: " << PrintableText(message, SIZE_MAX, true) << "\n";
}

// "1 file", "2 files".
inline std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace zelvora::cli
