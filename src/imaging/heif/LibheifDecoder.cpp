#include "imaging/heif/LibheifDecoder.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/ColorProfile.h"
#include "imaging/HeifLayout.h"
#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

// Neither side of a picture within Bitmap::kMaxPixels needs to be longer;
// libheif refuses larger sizes while it parses, before it decodes.
constexpr int kMaxSide = 65535;

struct TContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct TNclxDeleter {
  void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
struct TOptionsDeleter {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// Code points whose tone curve is the sRGB one or near enough for 8-bit
// pictures (BT.709 and its kin); HDR curves (PQ, HLG) are not converted.
bool SdrTransfer(heif_transfer_characteristics transfer) {
  switch (transfer) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_IEC_61966_2_1:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
      return true;
    default:
      return false;
  }
}

// Colours named by code points other than sRGB's (Display P3, BT.2020)
// become a profile for the loader to convert from.
void KeepNclxProfile(const heif_image_handle* handle, TPictureNotes& notes) {
  heif_color_profile_nclx* nclx = nullptr;
  const bool read = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
  // libheif may hand out the structure with its error, too.
  std::unique_ptr<heif_color_profile_nclx, TNclxDeleter> owned(nclx);
  if (!read || nclx == nullptr) return;
  if (nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5 &&
      nclx->color_primaries != heif_color_primaries_unspecified &&
      SdrTransfer(nclx->transfer_characteristics)) {
    notes.Icc = ProfileOfPrimaries({nclx->color_primary_red_x, nclx->color_primary_red_y,
                                    nclx->color_primary_green_x, nclx->color_primary_green_y,
                                    nclx->color_primary_blue_x, nclx->color_primary_blue_y,
                                    nclx->color_primary_white_x, nclx->color_primary_white_y});
  }
}

// True when the picture's values use the limited (video) range, 16 to 235.
bool LimitedRange(const heif_image_handle* handle) {
  heif_color_profile_nclx* nclx = nullptr;
  const bool read = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
  std::unique_ptr<heif_color_profile_nclx, TNclxDeleter> owned(nclx);
  return read && nclx != nullptr && nclx->full_range_flag == 0;
}

// Limited-range values stretched to the full range.
std::array<std::uint8_t, 256> RangeExpansion() {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v)
    table[v] = static_cast<std::uint8_t>(std::clamp((v - 16) * 255 * 2 / 219 + 1, 0, 511) / 2);
  return table;
}

void KeepIccProfile(const heif_image_handle* handle, TPictureNotes& notes) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_nclx) return KeepNclxProfile(handle, notes);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return;
  const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle);
  if (size == 0) return;
  notes.Icc.resize(size);
  if (heif_image_handle_get_raw_color_profile(handle, notes.Icc.data()).code != heif_error_Ok)
    notes.Icc.clear();
}

// The file's primary picture; nullptr (and no context) for a damaged file.
using THandle = std::unique_ptr<heif_image_handle, THandleDeleter>;
THandle PrimaryHandle(std::string_view bytes,
                      std::unique_ptr<heif_context, TContextDeleter>& context) {
  context.reset(heif_context_alloc());
  if (!context) return nullptr;
  heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                 nullptr)
              .code != heif_error_Ok ||
      heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
    return nullptr;
  return THandle(rawHandle);
}

// The smallest thumbnail of the primary picture whose long side reaches
// minLongSide and is shorter than the picture's; nullptr when none is.
THandle ThumbnailHandle(heif_image_handle* primary, int minLongSide) {
  const int count = heif_image_handle_get_number_of_thumbnails(primary);
  if (minLongSide <= 0 || count <= 0) return nullptr;
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
  const int primaryLong =
      std::max(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
  THandle best;
  int bestLong = primaryLong;
  for (heif_item_id id : ids) {
    heif_image_handle* raw = nullptr;
    if (heif_image_handle_get_thumbnail(primary, id, &raw).code != heif_error_Ok) continue;
    THandle thumb(raw);
    const int longSide =
        std::max(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw));
    if (longSide >= minLongSide && longSide < bestLong) {
      bestLong = longSide;
      best = std::move(thumb);
    }
  }
  return best;
}

}  // namespace

bool LibheifShownSize(std::string_view bytes, int& width, int& height) {
  std::unique_ptr<heif_context, TContextDeleter> context;
  const THandle handle = PrimaryHandle(bytes, context);
  if (!handle) return false;
  width = heif_image_handle_get_width(handle.get());
  height = heif_image_handle_get_height(handle.get());
  return width > 0 && height > 0;
}

std::unique_ptr<Bitmap> LibheifDecode(std::string_view bytes, TColor background,
                                      TPictureNotes& notes, int minLongSide) {
  std::unique_ptr<heif_context, TContextDeleter> context;
  THandle handle = PrimaryHandle(bytes, context);
  if (!handle) return nullptr;
  // The colours and the range are the primary picture's, which its
  // thumbnail shares.
  KeepIccProfile(handle.get(), notes);
  const THeifLayout layout = HeifLayoutOf(bytes);
  if (layout.GridOutOfBounds) return nullptr;
  const bool expand = layout.Monochrome && LimitedRange(handle.get());
  if (THandle thumb = ThumbnailHandle(handle.get(), minLongSide)) handle = std::move(thumb);

  // The size as shown (after rotation and cropping), from the header alone.
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 ||
      !WithinPixelLimit(width, height) ||
      !PlausibleSize(width, height, bytes.size(), kModernCodingPixelsPerByte))
    return nullptr;

  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) return nullptr;
  options->convert_hdr_to_8bit = 1;
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                        options.get())
          .code != heif_error_Ok)
    return nullptr;
  std::unique_ptr<heif_image, TImageDeleter> image(rawImage);

  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int decodedWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int decodedHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (plane == nullptr || decodedWidth <= 0 || decodedHeight <= 0 ||
      heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
      !WithinPixelLimit(decodedWidth, decodedHeight))
    return nullptr;

  std::unique_ptr<Bitmap> bitmap = NewPicture(decodedWidth, decodedHeight);
  if (!bitmap) return nullptr;
  const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image.get()) != 0;
  // libheif expands the range of colour pictures as it converts them, but
  // hands a grey picture's values and the alpha over as stored.
  const bool expandAlpha = alpha && layout.LimitedRangeAlpha;
  const std::array<std::uint8_t, 256> full = RangeExpansion();
  std::vector<std::uint8_t> expanded(expand || expandAlpha ? static_cast<std::size_t>(decodedWidth) * 4 : 0);
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < decodedHeight; ++y) {
    const std::uint8_t* src = plane + static_cast<std::ptrdiff_t>(stride) * y;
    if (expand || expandAlpha) {
      for (int i = 0; i < decodedWidth * channels; ++i) {
        const bool isAlpha = i % channels == 3;
        expanded[i] = (isAlpha ? expandAlpha : expand) ? full[src[i]] : src[i];
      }
      src = expanded.data();
    }
    std::uint8_t* dst = bitmap->Row(y);
    if (alpha) {
      BlendRgbaRow(src, dst, decodedWidth, background, premultiplied);
    } else {
      RgbRowToBgr(src, dst, decodedWidth);
    }
  }
  return bitmap;
}

}  // namespace zelvora::imaging_detail
