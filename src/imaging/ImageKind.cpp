#include "imaging/ImageKind.h"

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/HeifLayout.h"
#include "util/ByteReader.h"
#include "util/FileUtils.h"
#include "util/IsoBoxes.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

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

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// An ISO base media file's brands (its major brand and the compatible ones
// of its ftyp box) name HEIF, AVIF or a Canon CR3.
ImageKind KindOfBrands(std::string_view head) {
  const std::vector<std::string_view> brands = IsoBrands(head);
  if (brands.empty()) return ImageKind::Other;
  if (brands.front() == "crx ") return ImageKind::RAW;
  bool heif = false;
  bool avif = false;
  for (std::string_view brand : brands) {
    if (brand == "avif" || brand == "avis") avif = true;
    if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
        brand == "hevx" || brand == "mif1" || brand == "msf1")
      heif = true;
  }
  if (avif) return ImageKind::AVIF;
  return heif ? ImageKind::HEIF : ImageKind::Other;
}

constexpr std::string_view kKindExtensions[] = {
    ".bmp", ".ico", ".gif", ".jpg", ".png", ".pcx", ".tif", ".heic", ".avif", ".webp", ".dng", ""};

}  // namespace

ImageKind ImageKindOfBytes(std::string_view head) {
  using namespace std::string_view_literals;
  if (StartsWith(head, "\xFF\xD8\xFF"sv)) return ImageKind::JPEG;
  if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv)) return ImageKind::PNG;
  if (StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv)) return ImageKind::GIF;
  // "BM" and a known size of its info header.
  if (StartsWith(head, "BM"sv) && head.size() >= 18) {
    const std::uint32_t infoSize = Le32(head, 14);
    for (unsigned known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
      if (infoSize == known) return ImageKind::BMP;
  }
  if (head.size() >= 12 && StartsWith(head, "RIFF"sv) && head.substr(8, 4) == "WEBP"sv)
    return ImageKind::WebP;
  // An icon directory: reserved 0, type 1, at least one entry.
  if (head.size() >= 6 && StartsWith(head, "\0\0\1\0"sv) && (head[4] != 0 || head[5] != 0))
    return ImageKind::ICO;
  // The makers' raw files that are not plain TIFF: Fujifilm, Olympus,
  // Panasonic, Canon's older CRW.
  if (StartsWith(head, "FUJIFILMCCD-RAW"sv) || StartsWith(head, "IIRO"sv) ||
      StartsWith(head, "IIRS"sv) || StartsWith(head, "MMOR"sv) || StartsWith(head, "IIU\0"sv) ||
      (StartsWith(head, "II\x1A\0\0\0HEAPCCDR"sv)))
    return ImageKind::RAW;
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv)) return ImageKind::TIFF;
  return KindOfBrands(head);
}

ImageKind DecodingKind(ImageKind nameKind, std::string_view head) {
  const ImageKind shown = ImageKindOfBytes(head);
  if (shown == ImageKind::Other || shown == nameKind) return nameKind;
  if (nameKind == ImageKind::RAW && shown == ImageKind::TIFF) return nameKind;
  // HEIF and AVIF share their decoder; a HEIC named .avif is still read.
  return shown;
}

ImageKind ImageKindOfContents(std::string_view path) {
  return DecodingKind(ImageKindOfFile(path), ReadFileHead(path, kKindHeadBytes));
}

TContentsKind ContentsKindOf(std::string_view path) {
  return ContentsKindOf(path, ReadFileHead(path, kKindHeadBytes));
}

TContentsKind ContentsKindOf(std::string_view path, std::string_view head) {
  TContentsKind contents;
  contents.Kind = DecodingKind(ImageKindOfFile(path), head);
  // Bytes that show no kind leave the name to judge: such a file will not
  // be read as a picture anyway.
  if (ImageKindOfBytes(head) == ImageKind::Other) {
    contents.WebCompatible = IsWebCompatibleImage(path);
    return contents;
  }
  switch (contents.Kind) {
    case ImageKind::GIF:
    case ImageKind::JPEG:
    case ImageKind::PNG:
    case ImageKind::WebP:
      contents.WebCompatible = true;
      break;
    case ImageKind::AVIF: {
      // The boxes that tell an AVIF's coding come first in the file.
      constexpr std::size_t kAvifHeadBytes = 256 * 1024;
      contents.WebCompatible = IsWebCompatibleAvif(ReadFileHead(path, kAvifHeadBytes));
      break;
    }
    default:
      break;
  }
  return contents;
}

bool IsWebCompatibleFile(std::string_view path) { return ContentsKindOf(path).WebCompatible; }

std::string_view ExtensionOfKind(ImageKind kind) {
  return kKindExtensions[static_cast<std::size_t>(kind)];
}

ImageKind ImageKindOfFile(std::string_view path) {
  // The extension of the name only: a "." in a folder name is no extension.
  const std::string_view ext = ExtensionView(path);
  for (const TExtension& extension : kExtensions)
    if (SameText(ext, extension.Name)) return extension.Kind;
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

bool KindCarriesMetadata(ImageKind kind) {
  switch (kind) {
    case ImageKind::BMP:
    case ImageKind::ICO:
    case ImageKind::GIF:
    case ImageKind::PCX:
      return false;
    default:
      return true;
  }
}

bool BytesMayCarryMetadata(std::string_view head) {
  // PCX: its maker byte and a version up to 5. Not a kind the sniffer
  // reports, since no decoder reads it.
  const bool pcx = head.size() >= 2 && head[0] == 0x0A && static_cast<unsigned char>(head[1]) <= 5;
  return !head.empty() && !pcx && KindCarriesMetadata(ImageKindOfBytes(head));
}

const char* ImageFileMask() {
  static const std::string mask = MakeMask();
  return mask.c_str();
}

}  // namespace zelvora
