// TIFF decoding from memory: damaged files, and offsets, strips and tiles that lie.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelvora::LoadImageFromMemory(zelvora::ImageKind::TIFF, bytes, 0x336699);
  return 0;
}
