/*
 * Recognises videos only by the extension of their path, compared case-insensitively against a
 * fixed list that the file-chooser mask repeats.
 */
#include "video/VideoKind.h"

#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {
constexpr std::string_view kVideoExtensions[] = {".mp4", ".mov", ".m4v", ".3gp",
                                                 ".webm", ".mkv", ".avi", ".ogv"};
}  // namespace

bool IsVideoFile(std::string_view path) {
  const std::string_view extension = ExtensionView(path);
  for (std::string_view known : kVideoExtensions)
    if (SameText(extension, known)) return true;
  return false;
}

const char* VideoFileMask() { return "*.mp4;*.mov;*.m4v;*.3gp;*.webm;*.mkv;*.avi;*.ogv"; }

}  // namespace zelvora
