#include "video/VideoCheck.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoBackend.h"

namespace zelvora {

namespace {

bool IsMp4Name(std::string_view path) {
  const std::string extension = LowerCase(ExtensionOf(path));
  return extension == ".mp4" || extension == ".m4v" || extension == ".mov" ||
         extension == ".3gp";
}

}  // namespace

bool Mp4IndexAtFront(std::string_view path) {
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(file.tellg());
  std::uint64_t at = 0;
  while (at + 8 <= size) {
    unsigned char header[16];
    file.seekg(static_cast<std::streamoff>(at));
    if (!file.read(reinterpret_cast<char*>(header), 8)) return false;
    std::uint64_t boxSize = std::uint64_t{header[0]} << 24 | std::uint64_t{header[1]} << 16 |
                            std::uint64_t{header[2]} << 8 | header[3];
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    if (type == "moov") return true;
    if (type == "mdat") return false;
    if (boxSize == 1) {  // a 64-bit size follows
      if (!file.read(reinterpret_cast<char*>(header + 8), 8)) return false;
      boxSize = 0;
      for (int i = 8; i < 16; ++i) boxSize = boxSize << 8 | header[i];
    } else if (boxSize == 0) {
      return false;  // the last box, running to the end: no index after it
    }
    if (boxSize < 8 || boxSize > size - at) return false;
    at += boxSize;
  }
  return false;
}

TVideoCheck CheckVideoFile(std::string_view path) {
  TVideoCheck check;
  check.IndexAtFront = !IsMp4Name(path) || Mp4IndexAtFront(path);
  if (const video_detail::TVideoBackend* backend = video_detail::VideoBackend())
    backend->Check(path, check);
  else
    check.Supported = false;
  return check;
}

}  // namespace zelvora
