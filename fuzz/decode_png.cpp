// PNG decoding from memory: damaged, truncated and hostile files, interlaced and 16-bit ones.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelvora::LoadImageFromMemory(zelvora::ImageKind::PNG, bytes, 0x336699);
  return 0;
}
