#include "imaging/TiffDecoder.h"

#include <tiffio.h>

#include <bit>
#include <cstring>
#include <vector>

#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

// No single buffer of libtiff's own (a strip, a tile, a tag's values) may
// be larger; the picture itself is ours and kept to Bitmap::kMaxPixels.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t{1} << 30;

struct TMemoryFile {
  const char* data;
  toff_t size;
  toff_t position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* out, tmsize_t count) {
  auto* file = static_cast<TMemoryFile*>(handle);
  if (count < 0) return -1;
  const toff_t left = file->position < file->size ? file->size - file->position : 0;
  const toff_t n = static_cast<toff_t>(count) < left ? static_cast<toff_t>(count) : left;
  std::memcpy(out, file->data + file->position, n);
  file->position += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<TMemoryFile*>(handle);
  toff_t base = whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size : 0;
  file->position = base + offset;
  return file->position;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TMemoryFile*>(handle)->size; }
int MapProc(thandle_t handle, void** base, toff_t* size) {
  auto* file = static_cast<TMemoryFile*>(handle);
  *base = const_cast<char*>(file->data);
  *size = file->size;
  return 1;
}
void UnmapProc(thandle_t, void*, toff_t) {}
// Damaged files are common and reported through the result alone.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TTiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TOptionsFreer {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

std::unique_ptr<Bitmap> DecodeTiff(std::string_view bytes, TColor background,
                                   TPictureNotes& notes) {
  std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibtiffAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
  TMemoryFile file{bytes.data(), static_cast<toff_t>(bytes.size())};
  std::unique_ptr<TIFF, TTiffCloser> tiff(TIFFClientOpenExt(
      "picture", "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
      UnmapProc, options.get()));
  if (!tiff) return nullptr;

  std::uint32_t width = 0, height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      !WithinPixelLimit(width, height) ||
      !PlausibleSize(width, height, bytes.size(), kTiffPixelsPerByte))
    return nullptr;
  char message[1024];
  if (!TIFFRGBAImageOK(tiff.get(), message)) return nullptr;

  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation < 1 || orientation > 8) orientation = ORIENTATION_TOPLEFT;

  // Asked for the orientation it is stored in, libtiff flips nothing; the
  // loader turns the picture as it turns a JPEG. A strip or tile that
  // cannot be read makes the file unreadable, rather than a picture with a
  // hole in it.
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), orientation, 1))
    return nullptr;
  std::unique_ptr<Bitmap> bitmap = NewPicture(static_cast<int>(width), static_cast<int>(height));
  if (!bitmap) return nullptr;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint32_t* row = raster.data() + static_cast<std::size_t>(width) * y;
    // Each value is A, B, G, R from the top byte down: R, G, B, A in a
    // little-endian memory.
    if constexpr (std::endian::native == std::endian::big)
      for (std::uint32_t x = 0; x < width; ++x) row[x] = __builtin_bswap32(row[x]);
    // libtiff multiplies an unassociated alpha into the colours itself.
    BlendRgbaRow(reinterpret_cast<const std::uint8_t*>(row), bitmap->Row(static_cast<int>(y)),
                 static_cast<int>(width), background, true);
  }

  notes.Orientation = orientation;
  std::uint32_t profileSize = 0;
  void* profile = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile != nullptr)
    notes.Icc.assign(static_cast<const char*>(profile), profileSize);
  return bitmap;
}

}  // namespace zelvora::imaging_detail
