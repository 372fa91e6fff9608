// Decodes the files given, one after another, through the program's own
// loader (reusing its buffers, as a run does) and writes nothing: the
// program's half of bench/formats_bench.sh. With --in-process, a camera raw
// file's preview is taken out in this process instead of the helper
// zelvora-decode, which bench/decode_helper_bench.sh compares.
//   zelvora_decode_files [--in-process] FILE...
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/ImageLoader.h"
#include "imaging/PictureNotes.h"
#include "imaging/RawPreview.h"

namespace {

bool LoadInProcess(const char* path, zelvora::TLoadBuffers& buffers) {
  if (!zelvora::ReadImageFileInto(path, buffers.FileBytes)) return false;
  zelvora::imaging_detail::TPictureNotes notes;
  const std::string preview = zelvora::imaging_detail::ExtractRawPreview(buffers.FileBytes, notes);
  return zelvora::DecodeImageInto(zelvora::ImageKind::JPEG, preview, buffers.Picture);
}

}  // namespace

int main(int argc, char** argv) {
  zelvora::TLoadBuffers buffers;
  int failed = 0;
  const bool inProcess = argc > 1 && std::strcmp(argv[1], "--in-process") == 0;
  for (int i = inProcess ? 2 : 1; i < argc; ++i) {
    if (!(inProcess ? LoadInProcess(argv[i], buffers)
                    : zelvora::LoadImageFileInto(argv[i], buffers))) {
      std::fprintf(stderr, "zelvora_decode_files: cannot read %s\n", argv[i]);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
