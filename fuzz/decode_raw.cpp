// Camera raw files from memory, damaged and hostile: LibRaw's parsing runs
// in the decoding helper, whose crashes must come back as a refused picture.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ImageLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelvora::LoadImageFromMemory(zelvora::ImageKind::RAW, bytes);
  return 0;
}
