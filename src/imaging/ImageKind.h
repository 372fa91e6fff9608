#pragma once
// Telling image files apart: by their extension, and where a name lies (a
// PNG saved as .jpg, a phone's HEIC sent on as .jpg), by their first bytes.

#include <cstddef>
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

// The kind the first bytes of a file show (kKindHeadBytes of them, or the
// whole of a shorter file); Other when they show no kind this program reads.
constexpr std::size_t kKindHeadBytes = 64;
ImageKind ImageKindOfBytes(std::string_view head);
// The kind to decode a file as: the kind its bytes show where that differs
// from the name's, else the name's. A raw name on TIFF bytes stays raw,
// since most raw files are TIFF inside.
ImageKind DecodingKind(ImageKind nameKind, std::string_view head);
// DecodingKind for a file on disk, reading its first bytes; the name's
// kind when the file cannot be read.
ImageKind ImageKindOfContents(std::string_view path);
// The usual extension of a kind, lower case with its dot (".jpg"); empty
// for Other.
std::string_view ExtensionOfKind(ImageKind kind);

// IsWebCompatibleImage judged by the file itself: the kind its bytes show,
// and for AVIF its coding (browsers draw 4:2:2 and clean-aperture crops
// wrongly). A file whose first bytes show no kind is judged by its name.
bool IsWebCompatibleFile(std::string_view path);
// Both from one look at the file: ImageKindOfContents and IsWebCompatibleFile.
struct TContentsKind {
  ImageKind Kind = ImageKind::Other;
  bool WebCompatible = false;
};
TContentsKind ContentsKindOf(std::string_view path);
// The same, of head, the file's first kKindHeadBytes (or all it holds),
// read already.
TContentsKind ContentsKindOf(std::string_view path, std::string_view head);

// Whether files of a kind can hold EXIF, XMP or IPTC metadata, and so tell
// where they were taken: every kind but BMP, ICO, GIF and PCX. Other
// (unknown) may.
bool KindCarriesMetadata(ImageKind kind);
// The same judged by a file's first bytes: false for an empty file and for
// bytes of a kind without metadata.
bool BytesMayCarryMetadata(std::string_view head);

// The extensions IsImageFile takes, as a file-chooser mask
// ("*.bmp;*.jpg;...", lower case).
const char* ImageFileMask();

}  // namespace zelvora
