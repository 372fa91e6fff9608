/*
 * Decodes WebP through libwebp into a bitmap, choosing the path from the header's features once
 * the claimed size has passed the plausibility test. The demuxer copies the EXIF and ICC chunks
 * into notes. An animation then yields its first composed frame, and an opaque still decodes
 * straight into the bitmap's rows. A transparent still goes through an RGBA buffer blended over
 * the background.
 */
#include "imaging/WebpDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <vector>

#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

struct TDemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct TAnimDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Index 1 is the first chunk with this fourcc, and an absent chunk gives an empty string. The
// bytes are copied so the string outlives the iterator released here.
std::string Chunk(WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  std::string bytes;
  if (WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) {
    bytes.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return bytes;
}

// Rows are read at width x 4 bytes apiece, so rgba must be tightly packed; each row is blended
// over background into the bitmap.
std::unique_ptr<Bitmap> FromRgba(const std::uint8_t* rgba, int width, int height,
                                 TColor background) {
  std::unique_ptr<Bitmap> bitmap = NewPicture(width, height);
  if (!bitmap) return nullptr;
  for (int y = 0; y < height; ++y)
    BlendRgbaRow(rgba + static_cast<std::size_t>(width) * 4 * y, bitmap->Row(y), width,
                 background);
  return bitmap;
}

// The first frame on the animation's canvas, which starts transparent.
std::unique_ptr<Bitmap> FirstFrame(const WebPData& data, TColor background) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return nullptr;
  options.color_mode = MODE_RGBA;
  std::unique_ptr<WebPAnimDecoder, TAnimDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return nullptr;
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return nullptr;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  // The first call gives the whole canvas after the first frame, which is why the canvas size from
  // info, not the frame's, sizes the bitmap.
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr)
    return nullptr;
  return FromRgba(canvas, static_cast<int>(info.canvas_width),
                  static_cast<int>(info.canvas_height), background);
}

}  // namespace

bool WebpSize(std::string_view bytes, int& width, int& height) {
  return WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &width,
                     &height) != 0;
}

std::unique_ptr<Bitmap> DecodeWebp(std::string_view bytes, TColor background,
                                   TPictureNotes& notes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return nullptr;
  const int width = features.width;
  const int height = features.height;
  // The format's own limit (16383 a side) keeps every size below ours.
  if (!PlausibleSize(width, height, bytes.size(), kModernCodingPixelsPerByte)) return nullptr;

  const WebPData whole = {data, bytes.size()};
  std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&whole));
  // A demuxer that fails loses only the notes; decoding goes on from the features alone.
  if (demux) {
    notes.Exif = ExifAsApp1(Chunk(demux.get(), "EXIF"));
    notes.Icc = Chunk(demux.get(), "ICCP");
  }

  if (features.has_animation) return FirstFrame(whole, background);
  if (!features.has_alpha) {
    std::unique_ptr<Bitmap> bitmap = NewPicture(width, height);
    if (!bitmap) return nullptr;
    // The whole bitmap is handed over as one buffer that libwebp fills row by row at the bitmap's
    // stride; for example, a stride of 300 and 50 rows give 15,000 bytes.
    const std::size_t size = bitmap->Stride() * static_cast<std::size_t>(height);
    if (WebPDecodeBGRInto(data, bytes.size(), bitmap->Row(0), size,
                          static_cast<int>(bitmap->Stride())) == nullptr)
      return nullptr;
    return bitmap;
  }
  // Decoded as packed RGBA, 4 bytes a pixel, to match the row layout FromRgba reads.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  if (WebPDecodeRGBAInto(data, bytes.size(), rgba.data(), rgba.size(), width * 4) == nullptr)
    return nullptr;
  return FromRgba(rgba.data(), width, height, background);
}

}  // namespace zelvora::imaging_detail
