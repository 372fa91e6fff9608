#include "imaging/ImageLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "imaging/BmpDecoder.h"
#include "imaging/ColorProfile.h"
#include "imaging/ExifOrientation.h"
#include "imaging/GifDecoder.h"
#include "imaging/HeifDecoder.h"
#include "imaging/IcoDecoder.h"
#include "imaging/JpegDecoder.h"
#include "imaging/PictureNotes.h"
#include "imaging/PngDecoder.h"
#include "imaging/RawPreview.h"
#include "imaging/TiffDecoder.h"
#include "imaging/WebpDecoder.h"

namespace zelvora {
namespace {

constexpr std::uintmax_t kMaxFileBytes = static_cast<std::uintmax_t>(kMaxPictureFileBytes);

// Reads the whole file into bytes, reusing its memory.
bool ReadWholeFile(std::string_view path, std::string& bytes) {
  const std::filesystem::path file{std::string(path)};
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > kMaxFileBytes) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // A file that shrank while being read is decoded as far as it goes.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return true;
}

using imaging_detail::TPictureNotes;

// What the notes say beyond the pixels: sRGB colours first (converting
// works on rows, whatever their direction), then the turn. A profile or
// block that cannot be used, or no memory for the turned copy, leaves the
// picture as stored.
void ShowAsMeant(Bitmap& picture, const TPictureNotes& notes) {
  ConvertToSrgb(picture, notes.Icc);
  if (notes.Orientation != 0)
    ApplyOrientation(picture, notes.Orientation);
  else if (!notes.Exif.empty())
    ApplyOrientation(picture, ExifOrientationOf(notes.Exif));
}

std::unique_ptr<Bitmap> DecodeRawPreview(std::string_view bytes, TPictureNotes& notes) {
  const std::string preview = imaging_detail::ExtractRawPreview(bytes, notes);
  if (preview.empty()) return nullptr;
  // The camera's orientation holds, not what the preview's EXIF says.
  return imaging_detail::DecodeJpeg(preview, nullptr, &notes.Icc);
}

// The decoded picture as stored, and what ShowAsMeant needs.
std::unique_ptr<Bitmap> DecodeAsStored(ImageKind kind, std::string_view bytes,
                                       TColor background, TPictureNotes& notes) {
  using namespace imaging_detail;
  switch (kind) {
    case ImageKind::BMP:
      return DecodeBmp(bytes);
    case ImageKind::ICO:
      return DecodeIco(bytes);
    case ImageKind::JPEG:
      return DecodeJpeg(bytes, &notes.Exif, &notes.Icc);
    case ImageKind::GIF:
      return DecodeGif(bytes);
    case ImageKind::PNG:
      return DecodePng(bytes, background, notes);
    case ImageKind::WebP:
      return DecodeWebp(bytes, background, notes);
    case ImageKind::HEIF:
    case ImageKind::AVIF:
      return DecodeHeif(bytes, background, notes);
    case ImageKind::TIFF:
      return DecodeTiff(bytes, background, notes);
    case ImageKind::RAW:
      return DecodeRawPreview(bytes, notes);
    default:
      return nullptr;  // PCX and the rest have no decoder
  }
}

}  // namespace

std::unique_ptr<Bitmap> LoadImageFromMemory(ImageKind kind, std::string_view bytes,
                                            TColor background) {
  try {
    TPictureNotes notes;
    std::unique_ptr<Bitmap> bitmap = DecodeAsStored(kind, bytes, ColorRGB(background), notes);
    if (bitmap) ShowAsMeant(*bitmap, notes);
    return bitmap;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<Bitmap> LoadImageFile(std::string_view path, TColor background) {
  try {
    if (!IsImageFile(path) || !CanLoadImage(path)) return nullptr;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    return LoadImageFromMemory(ImageKindOfFile(path), bytes, background);
  } catch (...) {
    return nullptr;
  }
}

bool ReadImageFileInto(std::string_view path, std::string& bytes) {
  try {
    if (!IsImageFile(path) || !CanLoadImage(path)) return false;
    return ReadWholeFile(path, bytes);
  } catch (...) {
    return false;
  }
}

std::int64_t DecodingBytes(ImageKind kind, std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  auto u16 = [&](std::size_t at) { return std::int64_t{b[at]} | std::int64_t{b[at + 1]} << 8; };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  switch (kind) {
    case ImageKind::JPEG:
      return imaging_detail::JpegDecodingBytes(bytes);
    case ImageKind::GIF:
      // The logical screen, and a byte per pixel of the frame's indices.
      return bytes.size() >= 10 ? u16(6) * u16(8) * 4 : 0;
    case ImageKind::BMP: {
      if (bytes.size() < 26) return 0;
      if (u32(14) == 12) return u16(18) * u16(20) * 3;
      std::int64_t height = u32(22);
      if (height >= 0x80000000LL) height = 0x100000000LL - height;  // top-down
      return u32(18) * height * 3;
    }
    case ImageKind::PNG:
      return imaging_detail::PngDecodingBytes(bytes);
    case ImageKind::WebP: {
      int width = 0, height = 0;
      if (!imaging_detail::WebpSize(bytes, width, height)) return 0;
      return std::int64_t{width} * height * 7;  // the picture and its RGBA
    }
    default:
      return 0;  // icons are small; the rest cannot tell from a glance
  }
}

bool DecodeImageInto(ImageKind kind, std::string_view bytes, Bitmap& picture,
                     TColor background) {
  try {
    // JPEG pictures are the large ones: they are decoded into the kept
    // bitmap. The other decoders make their own.
    if (kind == ImageKind::JPEG) {
      TPictureNotes notes;
      if (!imaging_detail::DecodeJpegInto(bytes, picture, &notes.Exif, &notes.Icc)) return false;
      ShowAsMeant(picture, notes);
      return true;
    }
    std::unique_ptr<Bitmap> decoded = LoadImageFromMemory(kind, bytes, background);
    if (!decoded) return false;
    // Copying a smaller picture keeps the larger memory for the next one.
    if (picture.Capacity() >= decoded->Pixels().size() &&
        picture.Reshape(decoded->Width(), decoded->Height())) {
      std::copy(decoded->Pixels().begin(), decoded->Pixels().end(), picture.Row(0));
    } else {
      picture = std::move(*decoded);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool LoadImageFileInto(std::string_view path, TLoadBuffers& buffers, TColor background) {
  return ReadImageFileInto(path, buffers.FileBytes) &&
         DecodeImageInto(ImageKindOfFile(path), buffers.FileBytes, buffers.Picture, background);
}

}  // namespace zelvora
