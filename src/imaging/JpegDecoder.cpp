#include "imaging/JpegDecoder.h"

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/ColorProfile.h"
#include "imaging/PictureNotes.h"
#include "imaging/PlausibleSize.h"

namespace zelvora::imaging_detail {
namespace {

// Everything the decoding frame touches lives here, so that a longjmp out of
// libjpeg skips no destructor.
struct TJpegState {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr error;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  const unsigned char* data = nullptr;
  unsigned long size = 0;
  Bitmap* bitmap = nullptr;  // the caller's target
  TYccPlanes* planes = nullptr;  // or, for a raw decode, the caller's planes
  bool allocated = false;    // the target has the picture's size
  std::string* exif = nullptr;  // the caller's, when it wants the EXIF block
  std::string* icc = nullptr;   // the caller's, when it wants the colour profile
  bool hitEnd = false;       // the data ran out before the picture did
  int rowsDone = 0;
  int minLongSide = 0;       // > 0: decode at the smallest DCT scale that covers it
  unsigned storedWidth = 0, storedHeight = 0;  // from the header
};

void ErrorExit(j_common_ptr cinfo) {
  // libjpeg hands back only its error manager; the state is around it.
  auto* state = reinterpret_cast<TJpegState*>(reinterpret_cast<char*>(cinfo->err) -
                                              offsetof(TJpegState, error));
  std::longjmp(state->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  // Warnings stay silent; only the end of the data matters, since libjpeg
  // pads a truncated file with grey rather than failing.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    auto* state = reinterpret_cast<TJpegState*>(reinterpret_cast<char*>(cinfo->err) -
                                                offsetof(TJpegState, error));
    state->hitEnd = true;
  }
  if (level < 0) cinfo->err->num_warnings++;
}

// libjpeg's own working memory (a progressive picture keeps all its
// coefficients, two bytes each) may not grow past this; the bitmap is ours.
// A real 100-megapixel progressive photo needs about 300 MB in 4:2:0.
constexpr long kMaxLibjpegMemory = 1L << 30;
// Real progressive files have about ten scans; every scan costs a pass
// over the coefficients. libjpeg-turbo's own fuzz targets stop at 100.
constexpr int kMaxScans = 100;

void MonitorProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = JERR_NOTIMPL;
    cinfo->err->error_exit(cinfo);
  }
}

// Returns normally, so its C++ objects are safe. The target's memory is
// reused when it is large enough; every row is written before it is read.
bool AllocateTarget(TJpegState* state, int width, int height) {
  try {
    state->allocated = state->bitmap->Reshape(width, height);
  } catch (...) {
    state->allocated = false;
  }
  return state->allocated;
}

// Returns normally, so its C++ objects are safe. The saved markers go with
// the decompressor, so the block is copied out before anything else.
void KeepExif(TJpegState* state) {
  for (jpeg_saved_marker_ptr marker = state->cinfo.marker_list; marker != nullptr;
       marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= 6 &&
        std::memcmp(marker->data, "Exif\0\0", 6) == 0) {
      try {
        state->exif->assign(reinterpret_cast<const char*>(marker->data), marker->data_length);
      } catch (...) {
        state->exif->clear();  // no memory for it: the picture shows as stored
      }
      return;
    }
  }
}

// Returns normally, so its C++ objects are safe. libjpeg joins the
// profile's chunks in memory of its own, which is given back here.
void KeepIcc(TJpegState* state) {
  JOCTET* profile = nullptr;
  unsigned int size = 0;
  if (!jpeg_read_icc_profile(&state->cinfo, &profile, &size) || profile == nullptr) return;
  try {
    state->icc->assign(reinterpret_cast<const char*>(profile), size);
  } catch (...) {
    state->icc->clear();  // no memory for it: the colours stay as stored
  }
  std::free(profile);
}

void StoreRow(TJpegState* state, const JSAMPLE* src, int y) {
  jpeg_decompress_struct& cinfo = state->cinfo;
  std::uint8_t* dst = state->bitmap->Row(y);
  const int width = static_cast<int>(cinfo.output_width);
  if (cinfo.out_color_space == JCS_GRAYSCALE) {
    for (int x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
  } else if (cinfo.out_color_space == JCS_RGB) {
    for (int x = 0; x < width; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  } else if (cinfo.out_color_space == JCS_CMYK) {
    // Adobe's programs store CMYK inverted and say so with their marker.
    const bool inverted = cinfo.saw_Adobe_marker;
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* p = src + 4 * x;
      const int k = inverted ? p[3] : 255 - p[3];
      for (int c = 0; c < 3; ++c) {
        const int v = inverted ? p[c] : 255 - p[c];
        dst[3 * x + 2 - c] = static_cast<std::uint8_t>((v * k + 127) / 255);
      }
    }
  }
}

void ChooseScale(TJpegState* state) {
  if (state->minLongSide <= 0) return;
  // M/8 scaling leaves out the finer DCT coefficients: fewer rows and
  // columns to transform, convert and store. Only the halvings have
  // libjpeg-turbo's vector transforms; the scales between them take
  // longer than decoding the picture whole.
  jpeg_decompress_struct& cinfo = state->cinfo;
  const unsigned longSide = std::max(cinfo.image_width, cinfo.image_height);
  unsigned m = 1;
  while (m < 8 && (longSide * m + 7) / 8 < static_cast<unsigned>(state->minLongSide)) m *= 2;
  cinfo.scale_num = m;
  cinfo.scale_denom = 8;
}

// Errors jump back to the caller's setjmp instead of ending the program.
void CatchErrors(TJpegState* state) {
  state->cinfo.err = jpeg_std_error(&state->error);
  state->error.error_exit = ErrorExit;
  state->error.emit_message = EmitMessage;
}

// A decompressor of state's bytes, within the memory limit and watched for
// endless scans; called after the caller's setjmp.
void StartDecompressor(TJpegState* state) {
  jpeg_decompress_struct& cinfo = state->cinfo;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
  state->progress.progress_monitor = MonitorProgress;
  cinfo.progress = &state->progress;
  jpeg_mem_src(&cinfo, state->data, state->size);
}

// No object with a destructor may live in this frame.
void Decode(TJpegState* state) {
  jpeg_decompress_struct& cinfo = state->cinfo;
  CatchErrors(state);
  if (setjmp(state->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  StartDecompressor(state);
  if (state->exif != nullptr) jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  if (state->icc != nullptr) jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  if (state->exif != nullptr) KeepExif(state);
  if (state->icc != nullptr) KeepIcc(state);
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || !WithinPixelLimit(cinfo.image_width, cinfo.image_height) ||
      cinfo.image_width > 0x7FFFFFFF || cinfo.image_height > 0x7FFFFFFF ||
      !PlausibleJpegSize(cinfo.image_width, cinfo.image_height, state->size)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  bool direct = false;
  switch (cinfo.jpeg_color_space) {
#ifndef JCS_EXTENSIONS
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      break;
#endif
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      break;
    default:
#ifdef JCS_EXTENSIONS
      // Straight into the bitmap's rows, greyscale included: libjpeg-turbo
      // repeats the grey value into blue, green and red itself.
      cinfo.out_color_space = JCS_EXT_BGR;
      direct = true;
#else
      cinfo.out_color_space = JCS_RGB;
#endif
      break;
  }
  ChooseScale(state);
  jpeg_calc_output_dimensions(&cinfo);
  const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
  if (!AllocateTarget(state, static_cast<int>(width), static_cast<int>(height))) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != width || cinfo.output_height != height) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  JSAMPARRAY buffer = nullptr;
  if (!direct) {
    buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                        cinfo.output_width * cinfo.output_components, 1);
  }
  // A progressive file is read whole before the first row comes out, so
  // what it lacks is already spread over the picture; a sequential one
  // stops at the last row decoded before the data ran out.
  const bool sequential = !jpeg_has_multiple_scans(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    if (sequential && state->hitEnd) break;
    const int y = static_cast<int>(cinfo.output_scanline);
    JSAMPROW row = direct ? state->bitmap->Row(y) : buffer[0];
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    if (sequential && state->hitEnd) break;
    if (!direct) StoreRow(state, row, y);
    state->rowsDone = y + 1;
  }
  if (state->rowsDone == static_cast<int>(cinfo.output_height)) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

#if JPEG_LIB_VERSION >= 70
int ScaledBlock(const jpeg_component_info& component) { return component.DCT_v_scaled_size; }
int SmallestScaledBlock(const jpeg_decompress_struct& cinfo) { return cinfo.min_DCT_v_scaled_size; }
#else
int ScaledBlock(const jpeg_component_info& component) { return component.DCT_scaled_size; }
int SmallestScaledBlock(const jpeg_decompress_struct& cinfo) { return cinfo.min_DCT_scaled_size; }
#endif

// Returns normally, so its C++ objects are safe.
bool AllocatePlanes(TJpegState* state) {
  const jpeg_component_info* c = state->cinfo.comp_info;
  try {
    state->allocated =
        state->planes->Y.Reshape(static_cast<int>(c[0].downsampled_width),
                                 static_cast<int>(c[0].downsampled_height)) &&
        state->planes->Cb.Reshape(static_cast<int>(c[1].downsampled_width),
                                  static_cast<int>(c[1].downsampled_height)) &&
        state->planes->Cr.Reshape(static_cast<int>(c[2].downsampled_width),
                                  static_cast<int>(c[2].downsampled_height));
  } catch (...) {
    state->allocated = false;
  }
  return state->allocated;
}

// Returns normally: whether the colours as stored are the ones meant.
bool StoredAsMeant(TJpegState* state) {
  try {
    return ProfileKeepsColours(*state->icc);
  } catch (...) {
    return false;
  }
}

// YCbCr straight from the DCTs, without upsampling or colour conversion.
// Only a whole, undamaged picture counts; anything else is left to the RGB
// decode, which knows how to show what could be read. No object with a
// destructor may live in this frame.
void DecodeRaw(TJpegState* state) {
  jpeg_decompress_struct& cinfo = state->cinfo;
  CatchErrors(state);
  if (setjmp(state->jump)) {
    state->allocated = false;
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  StartDecompressor(state);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  KeepIcc(state);
  const jpeg_component_info* comp = cinfo.comp_info;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 ||
      !WithinPixelLimit(cinfo.image_width, cinfo.image_height) ||
      !PlausibleJpegSize(cinfo.image_width, cinfo.image_height, state->size) ||
      cinfo.jpeg_color_space != JCS_YCbCr || cinfo.num_components != 3 ||
      comp[1].h_samp_factor != comp[2].h_samp_factor ||
      comp[1].v_samp_factor != comp[2].v_samp_factor || !StoredAsMeant(state)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  cinfo.raw_data_out = TRUE;
  ChooseScale(state);
  jpeg_calc_output_dimensions(&cinfo);
  if (!AllocatePlanes(state)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_start_decompress(&cinfo);
  // One iMCU row at a time: each component gives v x its block size rows,
  // padded to whole blocks across.
  JSAMPARRAY buffers[3];
  int rowsPerCall[3];
  TPlane* targets[3] = {&state->planes->Y, &state->planes->Cb, &state->planes->Cr};
  for (int c = 0; c < 3; ++c) {
    if (static_cast<int>(comp[c].downsampled_width) != targets[c]->Width() ||
        static_cast<int>(comp[c].downsampled_height) != targets[c]->Height()) {
      state->allocated = false;
      jpeg_destroy_decompress(&cinfo);
      return;
    }
    rowsPerCall[c] = comp[c].v_samp_factor * ScaledBlock(comp[c]);
    buffers[c] = (*cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
        comp[c].width_in_blocks * static_cast<JDIMENSION>(ScaledBlock(comp[c])),
        static_cast<JDIMENSION>(rowsPerCall[c]));
  }
  const JDIMENSION lines = static_cast<JDIMENSION>(cinfo.max_v_samp_factor * SmallestScaledBlock(cinfo));
  for (int call = 0; cinfo.output_scanline < cinfo.output_height; ++call) {
    if (jpeg_read_raw_data(&cinfo, buffers, lines) != lines || state->hitEnd) break;
    for (int c = 0; c < 3; ++c) {
      const int first = call * rowsPerCall[c];
      const int rows = std::min(rowsPerCall[c], targets[c]->Height() - first);
      for (int r = 0; r < rows; ++r)
        std::memcpy(targets[c]->Row(first + r), buffers[c][r], targets[c]->Stride());
    }
    state->rowsDone = static_cast<int>(cinfo.output_scanline);
  }
  if (state->rowsDone < static_cast<int>(cinfo.output_height) || state->hitEnd)
    state->allocated = false;
  else
    jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// The header alone; no object with a destructor in this frame either.
void ReadHeaderOnly(TJpegState* state, std::int64_t* bytes) {
  jpeg_decompress_struct& cinfo = state->cinfo;
  CatchErrors(state);
  if (setjmp(state->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, state->data, state->size);
  jpeg_read_header(&cinfo, TRUE);
  state->storedWidth = cinfo.image_width;
  state->storedHeight = cinfo.image_height;
  *bytes = static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height * 3;
  // A progressive picture is held whole as coefficients (two bytes each)
  // while it is decoded.
  if (cinfo.progressive_mode) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      const jpeg_component_info& component = cinfo.comp_info[c];
      *bytes += static_cast<std::int64_t>(component.width_in_blocks) *
                component.height_in_blocks * DCTSIZE2 * 2;
    }
  }
  jpeg_destroy_decompress(&cinfo);
}

}  // namespace

std::int64_t JpegDecodingBytes(std::string_view bytes) {
  if (bytes.empty()) return 0;
  std::unique_ptr<TJpegState> state;
  try {
    state = std::make_unique<TJpegState>();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  state->data = reinterpret_cast<const unsigned char*>(bytes.data());
  state->size = static_cast<unsigned long>(bytes.size());
  std::int64_t result = 0;
  ReadHeaderOnly(state.get(), &result);
  return result;
}

bool JpegStoredSize(std::string_view bytes, int& width, int& height) {
  if (bytes.empty()) return false;
  std::unique_ptr<TJpegState> state;
  try {
    state = std::make_unique<TJpegState>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  state->data = reinterpret_cast<const unsigned char*>(bytes.data());
  state->size = static_cast<unsigned long>(bytes.size());
  std::int64_t ignored = 0;
  ReadHeaderOnly(state.get(), &ignored);
  if (state->storedWidth == 0 || state->storedHeight == 0 || state->storedWidth > 0x7FFFFFFF ||
      state->storedHeight > 0x7FFFFFFF)
    return false;
  width = static_cast<int>(state->storedWidth);
  height = static_cast<int>(state->storedHeight);
  return true;
}

bool DecodeJpegInto(std::string_view bytes, Bitmap& target, std::string* exif,
                    std::string* icc, int minLongSide) {
  if (exif != nullptr) exif->clear();
  if (icc != nullptr) icc->clear();
  if (bytes.empty()) return false;
  TJpegState* state = nullptr;
  try {
    state = new TJpegState();
  } catch (const std::bad_alloc&) {
    return false;
  }
  state->data = reinterpret_cast<const unsigned char*>(bytes.data());
  state->size = static_cast<unsigned long>(bytes.size());
  state->bitmap = &target;
  state->exif = exif;
  state->icc = icc;
  state->minLongSide = minLongSide;
  Decode(state);
  const bool allocated = state->allocated;
  const int rowsDone = state->rowsDone;
  const bool hitEnd = state->hitEnd;
  delete state;
  if (!allocated) return false;
  if (hitEnd || rowsDone < target.Height()) NoteTrouble(TDecodeResult::Partial);
  for (int y = rowsDone; y < target.Height(); ++y)
    std::memset(target.Row(y), 0xFF, target.Stride());
  return true;
}

bool DecodeJpegPlanes(std::string_view bytes, TYccPlanes& planes, int minLongSide) {
  if (bytes.empty()) return false;
  std::unique_ptr<TJpegState> state;
  std::string icc;
  try {
    state = std::make_unique<TJpegState>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  state->data = reinterpret_cast<const unsigned char*>(bytes.data());
  state->size = static_cast<unsigned long>(bytes.size());
  state->planes = &planes;
  state->icc = &icc;
  state->minLongSide = minLongSide;
  DecodeRaw(state.get());
  return state->allocated;
}

std::unique_ptr<Bitmap> DecodeJpeg(std::string_view bytes, std::string* exif,
                                   std::string* icc) {
  try {
    auto bitmap = std::make_unique<Bitmap>();
    if (!DecodeJpegInto(bytes, *bitmap, exif, icc)) return nullptr;
    return bitmap;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zelvora::imaging_detail
