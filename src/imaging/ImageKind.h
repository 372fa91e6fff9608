#pragma once
// Telling image files apart by their extension alone; contents are never sniffed.

#include <string_view>

namespace zelvora {

// HEIF covers HEIC; RAW is any camera's raw file (only its embedded preview
// is shown).
enum class ImageKind { BMP, ICO, GIF, JPEG, PNG, PCX, TIFF, HEIF, AVIF, WebP, RAW, Other };

ImageKind ImageKindOfFile(std::string_view path);
// Every kind but PCX and Other: the kinds this program decodes.
bool CanLoadImage(std::string_view path);
// The kinds an image list accepts: the loadable ones.
bool IsImageFile(std::string_view path);
// What every current browser shows as it is: GIF, JPEG, PNG, WebP and AVIF.
bool IsWebCompatibleImage(std::string_view path);

// The extensions IsImageFile takes, as a file-chooser mask
// ("*.bmp;*.jpg;...", lower case).
const char* ImageFileMask();

}  // namespace zelvora
