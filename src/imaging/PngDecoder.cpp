#include "imaging/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <new>
#include <vector>

#include "imaging/PictureNotes.h"
#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

// Ancillary chunks (a profile, text, EXIF) larger than this are skipped:
// no real one comes near, and each is held in memory whole.
constexpr png_alloc_size_t kMaxChunkBytes = 16 * 1024 * 1024;
// Many small ancillary chunks cost time each; real files have a handful.
constexpr png_uint_32 kMaxCachedChunks = 1000;
constexpr png_uint_32 kMaxSide = 65535;

// Everything the decoding frame touches lives here, so that a longjmp out of
// libpng skips no destructor.
struct TPngState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  TColor background = kColorWhite;
  std::unique_ptr<Bitmap>* bitmap = nullptr;  // the caller's
  std::vector<std::uint8_t>* rgba = nullptr;  // the caller's, for transparent pictures
  TPictureNotes* notes = nullptr;             // the caller's
  bool complete = false;
  // Rows of a plain (not interlaced) picture already in the bitmap: a file
  // cut short keeps them.
  png_uint_32 rowsDone = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<TPngState*>(png_get_io_ptr(png));
  if (count > state->size - state->position) png_error(png, "truncated");
  std::memcpy(out, state->data + state->position, count);
  state->position += count;
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Return normally, so their C++ objects are safe.
bool AllocatePicture(TPngState* state, png_uint_32 width, png_uint_32 height) {
  *state->bitmap = NewPicture(static_cast<int>(width), static_cast<int>(height));
  return *state->bitmap != nullptr;
}
bool AllocateRgba(TPngState* state, std::size_t bytes) {
  try {
    state->rgba->resize(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
void KeepNotes(TPngState* state) {
  try {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileSize = 0;
    if (png_get_iCCP(state->png, state->info, &name, &compression, &profile, &profileSize) &&
        profile != nullptr)
      state->notes->Icc.assign(reinterpret_cast<const char*>(profile), profileSize);
    png_bytep exif = nullptr;
    png_uint_32 exifSize = 0;
    if (png_get_eXIf_1(state->png, state->info, &exifSize, &exif) && exif != nullptr)
      state->notes->Exif =
          ExifAsApp1(std::string_view(reinterpret_cast<const char*>(exif), exifSize));
  } catch (const std::bad_alloc&) {
    *state->notes = TPictureNotes();
  }
}
void Blend(TPngState* state, const std::uint8_t* rgba, int y) {
  Bitmap& bitmap = **state->bitmap;
  BlendRgbaRow(rgba, bitmap.Row(y), bitmap.Width(), state->background);
}

// No object with a destructor may live in this frame.
void Decode(TPngState* state) {
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
  if (state->png == nullptr) return;
  state->info = png_create_info_struct(state->png);
  if (state->info == nullptr || setjmp(png_jmpbuf(state->png))) {
    png_destroy_read_struct(&state->png, &state->info, nullptr);
    return;
  }
  png_structp png = state->png;
  png_infop info = state->info;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  // Only the chunks the picture needs are read; libpng holds the others
  // (text, times, histograms) whole in memory at the length their header
  // claims, and a damaged one may claim gigabytes.
  static const png_byte kUsedChunks[] = "tRNS\0iCCP\0eXIf";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kUsedChunks, 3);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_read_fn(png, state, ReadBytes);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!WithinPixelLimit(width, height) ||
      !PlausibleSize(width, height, state->size, kPngPixelsPerByte)) {
    png_destroy_read_struct(&state->png, &state->info, nullptr);
    return;
  }
  const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!alpha) png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * (alpha ? 4 : 3) ||
      !AllocatePicture(state, width, height)) {
    png_destroy_read_struct(&state->png, &state->info, nullptr);
    return;
  }
  Bitmap& bitmap = **state->bitmap;
  if (!alpha) {
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, bitmap.Row(y), nullptr);
        if (passes == 1) state->rowsDone = y + 1;
      }
    }
  } else {
    // An interlaced picture is filled in over all its passes; a plain one
    // needs a row at a time.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const png_uint_32 rowsHeld = passes > 1 ? height : 1;
    if (!AllocateRgba(state, rowBytes * rowsHeld)) {
      png_destroy_read_struct(&state->png, &state->info, nullptr);
      return;
    }
    std::uint8_t* rgba = state->rgba->data();
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) {
        std::uint8_t* row = rgba + (passes > 1 ? rowBytes * y : 0);
        png_read_row(png, row, nullptr);
        if (passes == 1) {
          Blend(state, row, static_cast<int>(y));
          state->rowsDone = y + 1;
        }
      }
    }
    if (passes > 1)
      for (png_uint_32 y = 0; y < height; ++y) Blend(state, rgba + rowBytes * y, static_cast<int>(y));
  }
  state->complete = true;
  KeepNotes(state);
  // EXIF may follow the picture data; a damaged end leaves the picture whole.
  png_read_end(png, info);
  KeepNotes(state);
  png_destroy_read_struct(&state->png, &state->info, nullptr);
}

}  // namespace

std::unique_ptr<Bitmap> DecodePng(std::string_view bytes, TColor background,
                                  TPictureNotes& notes) {
  if (bytes.size() < 8 ||
      png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
    return nullptr;
  std::unique_ptr<Bitmap> bitmap;
  std::vector<std::uint8_t> rgba;
  auto state = std::make_unique<TPngState>();
  state->data = reinterpret_cast<const unsigned char*>(bytes.data());
  state->size = bytes.size();
  state->background = background;
  state->bitmap = &bitmap;
  state->rgba = &rgba;
  state->notes = &notes;
  Decode(state.get());
  if (!state->complete) {
    if (!bitmap || state->rowsDone == 0) return nullptr;
    // Cut short: the rows read, and the background where the rest was.
    const TColor back = background;
    for (int y = static_cast<int>(state->rowsDone); y < bitmap->Height(); ++y) {
      std::uint8_t* row = bitmap->Row(y);
      for (int x = 0; x < bitmap->Width(); ++x) {
        row[3 * x] = static_cast<std::uint8_t>(BlueOf(back));
        row[3 * x + 1] = static_cast<std::uint8_t>(GreenOf(back));
        row[3 * x + 2] = static_cast<std::uint8_t>(RedOf(back));
      }
    }
    NoteTrouble(TDecodeResult::Partial);
  }
  return bitmap;
}

std::int64_t PngDecodingBytes(std::string_view bytes) {
  // The IHDR chunk always comes first, right after the signature.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  auto u32 = [&](std::size_t at) {
    return std::int64_t{b[at]} << 24 | std::int64_t{b[at + 1]} << 16 |
           std::int64_t{b[at + 2]} << 8 | std::int64_t{b[at + 3]};
  };
  return u32(16) * u32(20) * 7;  // the picture, and a transparent one's RGBA rows
}

}  // namespace zelvora::imaging_detail
