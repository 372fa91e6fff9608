/*
 * Checks a video before upload. The MP4 layout is read here by walking the file's top-level boxes,
 * while decoding and location are left to the video module's Check when the module loads.
 */
#include "video/VideoCheck.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "util/IsoBoxes.h"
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
  // Walks the top-level boxes from offset 0. For example, a 24-byte ftyp box followed by moov at
  // offset 24 gives true, and mdat met before moov gives false.
  std::uint64_t at = 0;
  while (at + 8 <= size) {
    char head[16];
    file.seekg(static_cast<std::streamoff>(at));
    file.read(head, sizeof head);
    const std::string_view read(head, static_cast<std::size_t>(file.gcount()));
    // A read near the end comes back short and sets the stream's fail state; clearing it lets the
    // next seek and read work.
    file.clear();
    const auto box = IsoBoxHeader(read, size - at);
    if (box && box->Type == "moov") return true;
    // No index after the media, after a box that does not fit, or after
    // the last box (running to the end).
    if (!box || box->Type == "mdat" || box->ToEnd) return false;
    at += box->Size;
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
