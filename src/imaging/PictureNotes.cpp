/*
 * Helpers shared by decoders: a per-thread record of the first decode trouble, creation of a
 * picture that reports a refused or failed size as TooLarge, rewrapping of bare EXIF into the APP1
 * form, and row conversions from RGB or RGBA into blue, green, red order.
 */
#include "imaging/PictureNotes.h"

#include <new>
#include <utility>

namespace zelvora::imaging_detail {

namespace {

// One record per thread, so decoders on different threads never mix their troubles.
thread_local TDecodeResult noted = TDecodeResult::Whole;

}  // namespace

void NoteTrouble(TDecodeResult trouble) {
  if (noted == TDecodeResult::Whole) noted = trouble;
}

TDecodeResult TakeTrouble() { return std::exchange(noted, TDecodeResult::Whole); }

std::unique_ptr<Bitmap> NewPicture(int width, int height) {
  try {
    auto bitmap = std::make_unique<Bitmap>();
    if (!bitmap->Reshape(width, height)) {
      NoteTrouble(TDecodeResult::TooLarge);
      return nullptr;
    }
    return bitmap;
  } catch (const std::bad_alloc&) {
    NoteTrouble(TDecodeResult::TooLarge);
    return nullptr;
  }
}

std::string ExifAsApp1(std::string_view block) {
  constexpr std::string_view kPrefix("Exif\0\0", 6);
  if (block.empty()) return {};
  if (block.substr(0, kPrefix.size()) == kPrefix) return std::string(block);
  std::string app1(kPrefix);
  app1 += block;
  return app1;
}

void RgbRowToBgr(const std::uint8_t* rgb, std::uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, rgb += 3, bgr += 3) {
    bgr[0] = rgb[2];
    bgr[1] = rgb[1];
    bgr[2] = rgb[0];
  }
}

void BlendRgbaRow(const std::uint8_t* rgba, std::uint8_t* bgr, int width, TColor background,
                  bool premultiplied) {
  const int back[3] = {BlueOf(background), GreenOf(background), RedOf(background)};
  for (int x = 0; x < width; ++x, rgba += 4, bgr += 3) {
    const int alpha = rgba[3];
    for (int c = 0; c < 3; ++c) {
      const int value = rgba[2 - c];
      const int front = premultiplied ? value * 255 : value * alpha;
      // Adding 127 before dividing by 255 rounds to the nearest value: alpha 0 gives the
      // background, alpha 255 the colour. With premultiplied colours the sum can pass 255, as with
      // value 200, alpha 100 and background 255, which gives 355, clamped to 255.
      const int mixed = (front + back[c] * (255 - alpha) + 127) / 255;
      bgr[c] = static_cast<std::uint8_t>(mixed > 255 ? 255 : mixed);
    }
  }
}

}  // namespace zelvora::imaging_detail
