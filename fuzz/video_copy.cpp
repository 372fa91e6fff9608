// A copy of a hostile video without its place: the remux into each kind a
// copy is made in, over damaged MP4, MOV, WebM, MKV and AVI files with
// places in their tags. A copy that is written tells no place. FFmpeg
// itself is not instrumented; our tag filter and the copy's handling are.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "video/VideoCopy.h"
#include "video/VideoProbe.h"

using namespace zelvora;

namespace {

// One folder for the target's files, made at the first input and removed
// when the run ends (plain characters: they outlive every destructor).
char gFolder[] = "/tmp/zelvora-fuzz-video-XXXXXX";
char gInput[sizeof gFolder + 3];

const char* Folder() {
  static const bool made = [] {
    if (!mkdtemp(gFolder)) std::abort();
    std::snprintf(gInput, sizeof gInput, "%s/in", gFolder);
    std::atexit([] {
      ::unlink(gInput);
      ::rmdir(gFolder);
    });
    return true;
  }();
  (void)made;
  return gFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small inputs only: a large one spends the run inside FFmpeg.
  if (size < 1 || size > 64 * 1024) return 0;
  constexpr const char* kTargets[] = {".mp4", ".mov", ".webm", ".mkv"};
  const std::string folder = Folder();
  const std::string source = gInput;
  const std::string target = folder + "/copy" + kTargets[data[0] % 4];
  if (FILE* file = std::fopen(source.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  } else {
    return 0;
  }
  TVideoCopyOptions options;
  options.RemoveLocation = true;
  if (WriteVideoCopy(source, target, TVideoCopyKind::Remux, options) == TVideoProblem::None &&
      ProbeVideoFile(target).HasLocation)
    __builtin_trap();
  ::unlink(target.c_str());
  return 0;
}
