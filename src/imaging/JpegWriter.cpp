#include "imaging/JpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <memory>

#include <jpeglib.h>

#include "util/FileUtils.h"

namespace zelvora {

namespace {

// libjpeg's own error_exit ends the process; ours jumps back instead.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Everything the encoder touches lives here, outside the frame that calls
// setjmp, so nothing with a destructor is jumped over and the buffer pointer
// is still valid after a jump.
struct EncodeState {
  jpeg_compress_struct info;
  ErrorManager errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Errors jump back to the caller's setjmp instead of ending the program.
void CatchErrors(EncodeState* state) {
  state->info.err = jpeg_std_error(&state->errors.base);
  state->errors.base.error_exit = JumpOnError;
  state->errors.base.output_message = IgnoreMessage;
}

// A compressor into state's memory buffer for a picture of three
// components; called after the caller's setjmp.
void StartCompressor(EncodeState* state, int width, int height) {
  jpeg_create_compress(&state->info);
  jpeg_mem_dest(&state->info, &state->buffer, &state->size);
  state->info.image_width = static_cast<JDIMENSION>(width);
  state->info.image_height = static_cast<JDIMENSION>(height);
  state->info.input_components = 3;
}

bool Encode(EncodeState* state, const Bitmap& bitmap, int quality, bool progressive) {
  jpeg_compress_struct* info = &state->info;
  CatchErrors(state);
  if (setjmp(state->errors.jump) != 0) {
    jpeg_destroy_compress(info);
    return false;
  }
  StartCompressor(state, bitmap.Width(), bitmap.Height());
  // Our rows are blue, green, red; libjpeg-turbo reads that order directly.
  info->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  if (progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.Row(static_cast<int>(info->next_scanline)));
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  jpeg_destroy_compress(info);
  return true;
}

// Fills an iMCU row's rows of one component from its plane, repeating the
// last column and row into the padding as libjpeg's own downsampler does.
void FillRows(const TPlane& plane, int firstRow, JSAMPARRAY rows, int count, int paddedWidth) {
  const int width = plane.Width();
  for (int r = 0; r < count; ++r) {
    const std::uint8_t* src = plane.Row(std::min(firstRow + r, plane.Height() - 1));
    std::memcpy(rows[r], src, static_cast<std::size_t>(width));
    std::memset(rows[r] + width, src[width - 1], static_cast<std::size_t>(paddedWidth - width));
  }
}

bool EncodeRaw(EncodeState* state, const TYccPlanes& planes, int quality) {
  jpeg_compress_struct* info = &state->info;
  CatchErrors(state);
  if (setjmp(state->errors.jump) != 0) {
    jpeg_destroy_compress(info);
    return false;
  }
  StartCompressor(state, planes.Width(), planes.Height());
  info->in_color_space = JCS_YCbCr;
  // The defaults for YCbCr are 2 x 2 luma to one chroma: the planes' own.
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  info->raw_data_in = TRUE;
  jpeg_start_compress(info, TRUE);
  const TPlane* sources[3] = {&planes.Y, &planes.Cb, &planes.Cr};
  JSAMPARRAY rows[3];
  int rowsPerCall[3], paddedWidth[3];
  for (int c = 0; c < 3; ++c) {
    const jpeg_component_info& comp = info->comp_info[c];
    rowsPerCall[c] = comp.v_samp_factor * DCTSIZE;
    paddedWidth[c] = static_cast<int>(comp.width_in_blocks) * DCTSIZE;
    rows[c] = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                         static_cast<JDIMENSION>(paddedWidth[c]),
                                         static_cast<JDIMENSION>(rowsPerCall[c]));
  }
  const JDIMENSION lines = static_cast<JDIMENSION>(info->max_v_samp_factor * DCTSIZE);
  for (int call = 0; info->next_scanline < info->image_height; ++call) {
    for (int c = 0; c < 3; ++c)
      FillRows(*sources[c], call * rowsPerCall[c], rows[c], rowsPerCall[c], paddedWidth[c]);
    jpeg_write_raw_data(info, rows, lines);
  }
  jpeg_finish_compress(info);
  jpeg_destroy_compress(info);
  return true;
}

}  // namespace

std::optional<std::string> EncodePlanesAsJPEG(const TYccPlanes& planes, int quality) {
  const int cw = (planes.Width() + 1) / 2, ch = (planes.Height() + 1) / 2;
  if (planes.Y.Empty() || planes.Cb.Width() != cw || planes.Cb.Height() != ch ||
      planes.Cr.Width() != cw || planes.Cr.Height() != ch)
    return std::nullopt;
  auto state = std::make_unique<EncodeState>();
  try {
    const bool encoded = EncodeRaw(state.get(), planes, std::clamp(quality, 1, 100));
    std::optional<std::string> result;
    if (encoded && state->buffer != nullptr)
      result.emplace(reinterpret_cast<const char*>(state->buffer), state->size);
    std::free(state->buffer);
    return result;
  } catch (const std::exception&) {
    std::free(state->buffer);
    return std::nullopt;
  }
}

std::optional<std::string> EncodeBitmapAsJPEG(const Bitmap& bitmap, int quality,
                                              bool progressive) {
  if (bitmap.Empty()) return std::nullopt;
  auto state = std::make_unique<EncodeState>();
  try {
    const bool encoded = Encode(state.get(), bitmap, std::clamp(quality, 1, 100), progressive);
    std::optional<std::string> result;
    if (encoded && state->buffer != nullptr) {
      result.emplace(reinterpret_cast<const char*>(state->buffer), state->size);
    }
    std::free(state->buffer);
    return result;
  } catch (const std::exception&) {
    std::free(state->buffer);
    return std::nullopt;
  }
}

bool SaveBitmapAsJPEG(const Bitmap* bitmap, std::string_view path, int quality, bool smoothing,
                      bool progressive) {
  if (bitmap == nullptr || path.empty()) return false;
  try {
    const std::optional<std::string> bytes = EncodeBitmapAsJPEG(*bitmap, quality, progressive);
    if (!bytes) return false;
    // Replaced only when complete: a truncated JPEG would pass for a picture.
    return ReplaceFileAtomically(path, *bytes, false);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zelvora
