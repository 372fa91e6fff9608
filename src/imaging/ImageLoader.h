#pragma once
// Decoding picture files into a Bitmap, as the picture is meant to be seen:
// upright, 8-bit sRGB, transparency laid over a background colour.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Plane.h"
#include "imaging/Colors.h"
#include "imaging/DecodeResult.h"
#include "imaging/ImageKind.h"

namespace zelvora {

// The picture of a file, owned by the caller; nullptr when the path is no
// image file (IsImageFile), does not exist, or cannot be decoded. Nothing is
// reported to the user; result, when given, says how decoding went (a file
// that cannot be read counts as damaged). A file whose first bytes show
// another kind than its name is decoded as the kind its bytes show. background: what transparent parts of a PNG, WebP,
// AVIF, HEIC or TIFF picture are laid over (the page's colour, as a browser
// shows them); BMP, ICO and GIF keep their white.
std::unique_ptr<Bitmap> LoadImageFile(std::string_view path, TColor background = kColorWhite,
                                      TDecodeResult* result = nullptr);

// What loading keeps from one picture to the next, so that a run over many
// pictures takes no fresh picture-sized memory for each.
struct TLoadBuffers {
  std::string FileBytes;
  Bitmap Picture;
};

// No picture within the pixel limit needs a larger file (a 32-bit BMP of
// Bitmap::kMaxPixels, with room for headers); larger files are refused
// unread, wherever a picture is read whole.
inline constexpr std::int64_t kMaxPictureFileBytes = Bitmap::kMaxPixels * 4 + 64 * 1024 * 1024;

// LoadImageFile into buffers.Picture; false where LoadImageFile gives
// nullptr (the picture's contents are then undefined).
bool LoadImageFileInto(std::string_view path, TLoadBuffers& buffers,
                       TColor background = kColorWhite, TDecodeResult* result = nullptr);

// The same in two steps, for a caller that wants to know the memory a
// picture will take before it decodes it: the file's bytes (false when the
// path is no loadable picture or cannot be read, and result then says why),
// then the decoded picture.
bool ReadImageFileInto(std::string_view path, std::string& bytes,
                       TDecodeResult* result = nullptr);
// minLongSide > 0 lets a JPEG come out smaller, at the quickest scale
// whose long side is still at least that, and a HEIC or AVIF as its own
// thumbnail when one is at least that large; other kinds come out whole.
// FullSizeOf tells the size the picture has whole, upright.
bool DecodeImageInto(ImageKind kind, std::string_view bytes, Bitmap& picture,
                     TColor background = kColorWhite, TDecodeResult* result = nullptr,
                     int minLongSide = 0);

// A JPEG in sRGB as its YCbCr planes, as stored (never turned), at the
// scale DecodeImageInto would choose for minLongSide. False for other
// JPEGs (CMYK, grey, another colour profile) and damaged ones, which
// DecodeImageInto reads.
bool DecodeJpegPlanesInto(std::string_view bytes, TYccPlanes& planes, int minLongSide);

// A JPEG's size as stored (before any EXIF turn), from its header alone.
bool JpegHeaderSize(std::string_view bytes, int& width, int& height);
// The upright size of a picture decoded (maybe scaled, or from its
// thumbnail) from bytes of that kind (the name's; the bytes' own kind
// wins): the picture's own size when the header tells it, else the
// decoded size.
void FullSizeOf(ImageKind kind, std::string_view bytes, const Bitmap& decoded, int& width,
                int& height);
// About the bytes decoding will take, from the header alone; 0 when the
// header cannot tell. Only a guide for sharing memory between pictures: the
// decoders keep their own limits.
std::int64_t DecodingBytes(ImageKind kind, std::string_view bytes);

// The same for a file's bytes already in memory, of the given kind.
//  - BMP: 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit-field masks,
//    core, info, V4 and V5 headers, bottom-up and top-down. A damaged RLE
//    stream gives the picture decoded so far.
//  - ICO: the largest entry stored as a bitmap, drawn over white with its
//    AND mask (or its alpha channel). Entries stored as PNG are skipped.
//  - JPEG: any colour space, as 24-bit colour, turned or mirrored as its
//    EXIF Orientation tag says (so a portrait stored sideways comes out
//    upright, as browsers show it; a damaged or missing EXIF block means
//    "as stored"). A damaged file whose header gave a size gives a white
//    picture of that size with the rows decoded before the damage.
//  - GIF: the first image, placed on its logical screen; transparent pixels
//    and the uncovered screen are white.
//  - PNG, WebP, TIFF: every depth and colour model as 8-bit RGB, turned as
//    their EXIF (TIFF: its own) Orientation says; an animation or a
//    multi-page TIFF gives its first picture.
//  - HEIC/HEIF and AVIF: the primary picture, turned, mirrored and cropped
//    as its properties say.
//  - RAW: the largest preview JPEG the camera embedded, turned as the
//    camera stood; nullptr when there is none.
// A picture with an embedded ICC profile other than sRGB (JPEG, PNG, WebP,
// TIFF, HEIC, AVIF) is converted to sRGB. A picture that declares more than
// Bitmap::kMaxPixels pixels, or more than its file can plausibly hold, is
// refused before anything of that size is allocated.
// kind is the name's: bytes that show another kind are decoded as theirs.
// result, when given, says how decoding went. A damaged JPEG, PNG, GIF or
// RLE bitmap that gave some of its rows comes back as Partial.
std::unique_ptr<Bitmap> LoadImageFromMemory(ImageKind kind, std::string_view bytes,
                                            TColor background = kColorWhite,
                                            TDecodeResult* result = nullptr);

}  // namespace zelvora
