// HEIF decoding from memory (HEIC and AVIF share libheif's parser): damaged
// boxes, grids and properties that lie, huge canvases.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ImageLoader.h"

// dav1d 1.0 leaks a few bytes on some damaged AV1 streams; that is not ours
// to mend, and would stop every run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelvora::LoadImageFromMemory(zelvora::ImageKind::HEIF, bytes, 0x336699);
  return 0;
}
