#include "imaging/ImageKind.h"

#include <string>

#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

// The extension of the name only: a "." in a folder name is no extension.
std::string LowerExtension(std::string_view path) { return LowerCase(ExtensionOf(path)); }

struct TExtension {
  const char* Name;
  ImageKind Kind;
};

// The order is the mask's: the four classic kinds first, as they always were.
constexpr TExtension kExtensions[] = {
    {".bmp", ImageKind::BMP},  {".jpg", ImageKind::JPEG},  {".jpe", ImageKind::JPEG},
    {".jpeg", ImageKind::JPEG}, {".gif", ImageKind::GIF},  {".ico", ImageKind::ICO},
    {".png", ImageKind::PNG},  {".webp", ImageKind::WebP}, {".avif", ImageKind::AVIF},
    {".heic", ImageKind::HEIF}, {".heif", ImageKind::HEIF}, {".hif", ImageKind::HEIF},
    {".tif", ImageKind::TIFF}, {".tiff", ImageKind::TIFF},
    // Camera raw files: DNG and the makers' own.
    {".dng", ImageKind::RAW},  {".cr2", ImageKind::RAW},  {".cr3", ImageKind::RAW},
    {".nef", ImageKind::RAW},  {".arw", ImageKind::RAW},  {".orf", ImageKind::RAW},
    {".rw2", ImageKind::RAW},  {".raf", ImageKind::RAW},  {".pef", ImageKind::RAW},
    {".pcx", ImageKind::PCX},
};

std::string MakeMask() {
  std::string mask;
  for (const TExtension& extension : kExtensions) {
    if (extension.Kind == ImageKind::PCX) continue;
    if (!mask.empty()) mask += ';';
    mask += '*';
    mask += extension.Name;
  }
  return mask;
}

}  // namespace

ImageKind ImageKindOfFile(std::string_view path) {
  const std::string ext = LowerExtension(path);
  for (const TExtension& extension : kExtensions)
    if (ext == extension.Name) return extension.Kind;
  return ImageKind::Other;
}

bool CanLoadImage(std::string_view path) {
  const ImageKind kind = ImageKindOfFile(path);
  return kind != ImageKind::PCX && kind != ImageKind::Other;
}

bool IsImageFile(std::string_view path) { return CanLoadImage(path); }

bool IsWebCompatibleImage(std::string_view path) {
  switch (ImageKindOfFile(path)) {
    case ImageKind::GIF:
    case ImageKind::JPEG:
    case ImageKind::PNG:
    case ImageKind::WebP:
    case ImageKind::AVIF:
      return true;
    default:
      return false;
  }
}

const char* ImageFileMask() {
  static const std::string mask = MakeMask();
  return mask.c_str();
}

}  // namespace zelvora
