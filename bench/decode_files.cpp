// Decodes the files given, one after another, through the program's own
// loader (reusing its buffers, as a run does) and writes nothing: the
// program's half of bench/formats_bench.sh.
//   zelvora_decode_files FILE...
#include <cstdio>

#include "imaging/ImageLoader.h"

int main(int argc, char** argv) {
  zelvora::TLoadBuffers buffers;
  int failed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!zelvora::LoadImageFileInto(argv[i], buffers)) {
      std::fprintf(stderr, "zelvora_decode_files: cannot read %s\n", argv[i]);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
