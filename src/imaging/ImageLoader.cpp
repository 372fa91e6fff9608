#include "imaging/ImageLoader.h"

#include <algorithm>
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
#include "imaging/IsolatedDecoding.h"
#include "imaging/TiffDecoder.h"
#include "imaging/WebpDecoder.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

constexpr std::uintmax_t kMaxFileBytes = static_cast<std::uintmax_t>(kMaxPictureFileBytes);

// Reads the whole file into bytes, reusing its memory; tooLarge tells a
// file refused for its size.
bool ReadWholeFile(std::string_view path, std::string& bytes, bool* tooLarge = nullptr) {
  return ReadRegularFileInto(path, static_cast<std::int64_t>(kMaxFileBytes), bytes, tooLarge);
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
  // LibRaw can crash on a damaged file: it reads the file in the helper.
  std::string preview;
  const imaging_detail::TIsolatedOutcome outcome =
      imaging_detail::ExtractRawPreviewIsolated(bytes, notes, preview);
  if (outcome == imaging_detail::TIsolatedOutcome::NoHelper)
    imaging_detail::NoteTrouble(TDecodeResult::Unsupported);
  if (preview.empty()) return nullptr;
  // The camera's orientation holds, not what the preview's EXIF says.
  return imaging_detail::DecodeJpeg(preview, nullptr, &notes.Icc);
}

// The decoded picture as stored, and what ShowAsMeant needs.
std::unique_ptr<Bitmap> DecodeAsStored(ImageKind kind, std::string_view bytes,
                                       TColor background, TPictureNotes& notes,
                                       int minLongSide) {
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
      return DecodeHeif(bytes, background, notes, minLongSide);
    case ImageKind::TIFF:
      return DecodeTiff(bytes, background, notes);
    case ImageKind::RAW:
      return DecodeRawPreview(bytes, notes);
    default:
      return nullptr;  // PCX and the rest have no decoder
  }
}

using namespace std::string_view_literals;

// Kinds this program knows by their first bytes but has no reader for.
bool KnownUnreadableKind(std::string_view bytes) {
  constexpr std::string_view kSignatures[] = {
      "\xFF\x0A"sv,                                 // JPEG XL
      "\0\0\0\x0CJXL \r\n\x87\n"sv,                  // JPEG XL in its box
      "\0\0\0\x0CjP  \r\n\x87\n"sv,                  // JPEG 2000
      "8BPS"sv,                                     // Photoshop
      "\x0A\x05\x01"sv,                              // PCX
  };
  for (std::string_view signature : kSignatures)
    if (bytes.substr(0, signature.size()) == signature) return true;
  return false;
}

// How decoding went, from whether a picture came out and what the decoder
// noted on the way.
TDecodeResult Outcome(bool decoded, std::string_view bytes) {
  const TDecodeResult noted = imaging_detail::TakeTrouble();
  if (decoded) return noted == TDecodeResult::Partial ? noted : TDecodeResult::Whole;
  if (!HasPicture(noted)) return noted;
  if (KnownUnreadableKind(bytes)) return TDecodeResult::Unsupported;
  if (ImageKindOfBytes(bytes.substr(0, kKindHeadBytes)) == ImageKind::Other)
    return TDecodeResult::NotAPicture;
  return TDecodeResult::Damaged;
}

void Report(TDecodeResult* result, TDecodeResult outcome) {
  if (result) *result = outcome;
}

std::unique_ptr<Bitmap> LoadFromMemory(ImageKind kind, std::string_view bytes, TColor background,
                                       TDecodeResult* result, int minLongSide) {
  imaging_detail::TakeTrouble();  // nothing left from an earlier picture
  std::unique_ptr<Bitmap> bitmap;
  try {
    TPictureNotes notes;
    bitmap = DecodeAsStored(DecodingKind(kind, bytes.substr(0, kKindHeadBytes)), bytes,
                            ColorRGB(background), notes, minLongSide);
    if (bitmap) ShowAsMeant(*bitmap, notes);
  } catch (...) {
    bitmap.reset();
  }
  Report(result, Outcome(bitmap != nullptr, bytes));
  return bitmap;
}

}  // namespace

std::unique_ptr<Bitmap> LoadImageFromMemory(ImageKind kind, std::string_view bytes,
                                            TColor background, TDecodeResult* result) {
  return LoadFromMemory(kind, bytes, background, result, 0);
}

std::unique_ptr<Bitmap> LoadImageFile(std::string_view path, TColor background,
                                      TDecodeResult* result) {
  Report(result, TDecodeResult::Damaged);
  try {
    std::string bytes;
    if (!ReadImageFileInto(path, bytes, result)) return nullptr;
    return LoadImageFromMemory(ImageKindOfFile(path), bytes, background, result);
  } catch (...) {
    return nullptr;
  }
}

bool ReadImageFileInto(std::string_view path, std::string& bytes, TDecodeResult* result) {
  Report(result, TDecodeResult::Damaged);
  try {
    if (!IsImageFile(path) || !CanLoadImage(path)) {
      Report(result, TDecodeResult::Unsupported);
      return false;
    }
    bool tooLarge = false;
    if (ReadWholeFile(path, bytes, &tooLarge)) return true;
    if (tooLarge) Report(result, TDecodeResult::TooLarge);
    return false;
  } catch (...) {
    return false;
  }
}

std::int64_t DecodingBytes(ImageKind kind, std::string_view bytes) {
  kind = DecodingKind(kind, bytes.substr(0, kKindHeadBytes));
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
                     TColor background, TDecodeResult* result, int minLongSide) {
  Report(result, TDecodeResult::Damaged);
  try {
    // JPEG pictures are the large ones: they are decoded into the kept
    // bitmap. The other decoders make their own.
    if (DecodingKind(kind, bytes.substr(0, kKindHeadBytes)) == ImageKind::JPEG) {
      imaging_detail::TakeTrouble();
      TPictureNotes notes;
      const bool decoded =
          imaging_detail::DecodeJpegInto(bytes, picture, &notes.Exif, &notes.Icc, minLongSide);
      Report(result, Outcome(decoded, bytes));
      if (!decoded) return false;
      ShowAsMeant(picture, notes);
      return true;
    }
    std::unique_ptr<Bitmap> decoded = LoadFromMemory(kind, bytes, background, result, minLongSide);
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

bool DecodeJpegPlanesInto(std::string_view bytes, TYccPlanes& planes, int minLongSide) {
  try {
    return imaging_detail::DecodeJpegPlanes(bytes, planes, minLongSide);
  } catch (...) {
    return false;
  }
}

bool JpegHeaderSize(std::string_view bytes, int& width, int& height) {
  return imaging_detail::JpegStoredSize(bytes, width, height);
}

void FullSizeOf(ImageKind kind, std::string_view bytes, const Bitmap& decoded, int& width,
                int& height) {
  width = decoded.Width();
  height = decoded.Height();
  kind = DecodingKind(kind, bytes.substr(0, kKindHeadBytes));
  // A HEIF file's thumbnail may have stood in for it; its header tells the
  // picture's size as shown.
  if (kind == ImageKind::HEIF || kind == ImageKind::AVIF) {
    int shownWidth = 0, shownHeight = 0;
    if (imaging_detail::HeifShownSize(bytes, shownWidth, shownHeight)) {
      width = shownWidth;
      height = shownHeight;
    }
    return;
  }
  int storedWidth = 0, storedHeight = 0;
  if (kind != ImageKind::JPEG || !imaging_detail::JpegStoredSize(bytes, storedWidth, storedHeight))
    return;
  // Turned a quarter when the decoded picture lies the other way.
  if ((storedWidth > storedHeight) != (width > height) && storedWidth != storedHeight)
    std::swap(storedWidth, storedHeight);
  width = storedWidth;
  height = storedHeight;
}

bool LoadImageFileInto(std::string_view path, TLoadBuffers& buffers, TColor background,
                       TDecodeResult* result) {
  return ReadImageFileInto(path, buffers.FileBytes, result) &&
         DecodeImageInto(ImageKindOfFile(path), buffers.FileBytes, buffers.Picture, background,
                         result);
}

}  // namespace zelvora
