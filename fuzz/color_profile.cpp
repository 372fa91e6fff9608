// Embedded ICC profiles, as any picture file may carry: damaged and hostile
// profiles are read by Little CMS and must leave the picture or convert it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imaging/ColorProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view profile(reinterpret_cast<const char*>(data), size);
  zelvora::Bitmap picture;
  if (!picture.Resize(7, 3)) return 0;
  picture.FillRect(0, 0, 4, 3, 0x2060C0);
  zelvora::ConvertToSrgb(picture, profile);
  return 0;
}
