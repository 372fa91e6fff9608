/*
 * Refuses a header's claimed size before a decoder allocates for it, when it passes the loader's
 * pixel limit or holds more pixels than the file's bytes could code; both refusals note the
 * picture as too large.
 */
#include "imaging/PlausibleSize.h"

#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

bool WithinPixelLimit(std::int64_t width, std::int64_t height) {
  if (width * height <= Bitmap::kMaxPixels) return true;
  NoteTrouble(TDecodeResult::TooLarge);
  return false;
}

bool PlausibleSize(std::int64_t width, std::int64_t height, std::size_t fileBytes,
                   std::int64_t pixelsPerByte) {
  if (width <= 0 || height <= 0) return false;
  // Both sides fit 32 bits in every caller, so the product cannot wrap.
  const std::int64_t pixels = width * height;
  if (pixels <= kFreePixels) return true;
  // For example, a 5000 x 5000 JPEG gives 25,000,000 / 1024 = 24,414, so its file must hold at
  // least 24,414 bytes.
  if (pixels / pixelsPerByte <= static_cast<std::int64_t>(fileBytes)) return true;
  NoteTrouble(TDecodeResult::TooLarge);
  return false;
}

}  // namespace zelvora::imaging_detail
