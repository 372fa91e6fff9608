// The modern copies' resampler over any picture and any sizes, up and
// down: the first six bytes give the sizes, the rest the pixels (repeated
// as needed). The vector loops must make the plain loops' bytes, and
// nothing may be read or written outside the bitmaps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/Bitmap.h"
#include "imaging/Lanczos.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const int sourceWidth = 1 + (data[0] | data[1] << 8) % 320;
  const int sourceHeight = 1 + data[2] % 70;
  const int width = 1 + (data[3] | data[4] << 8) % 400;
  const int height = 1 + data[5] % 90;
  Bitmap source;
  if (!source.Resize(sourceWidth, sourceHeight)) return 0;
  const std::uint8_t* pixels = data + 6;
  const std::size_t count = size - 6;
  std::size_t at = 0;
  for (int y = 0; y < sourceHeight; ++y)
    for (std::size_t x = 0; x < source.Stride(); ++x, ++at) source.Row(y)[x] = pixels[at % count];
  Bitmap vectors, plain;
  if (!ResampleLanczos(source, vectors, width, height) ||
      !imaging_detail::ResampleLanczosPlain(source, plain, width, height))
    std::abort();
  for (int y = 0; y < height; ++y)
    for (std::size_t x = 0; x < vectors.Stride(); ++x)
      if (vectors.Row(y)[x] != plain.Row(y)[x]) std::abort();
  return 0;
}
