/*
 * Finds the HEIF backend, linked in directly or loaded from a program module, and passes decoding
 * and size reading to it. DecodeHeif notes Unsupported when there is no backend, and notes any
 * result other than Whole that the backend reports. HeifShownSize gives false without a backend.
 */
#include "imaging/HeifDecoder.h"

#include "imaging/HeifBackend.h"

#ifndef ZELVORA_MODULES_LINKED
#include "util/ProgramFiles.h"
#endif

namespace zelvora::imaging_detail {

const THeifBackend* HeifBackend() {
#ifdef ZELVORA_MODULES_LINKED
  return ZelvoraHeifBackend();
#else
  // The module is loaded once, on the first call; a failed load stays null for every later call.
  static const auto* const backend = static_cast<const THeifBackend*>(
      LoadProgramModule(kHeifModule, "ZelvoraHeifBackend", kHeifBackendVersion));
  return backend;
#endif
}

std::unique_ptr<Bitmap> DecodeHeif(std::string_view bytes, TColor background,
                                   TPictureNotes& notes, int minLongSide) {
  const THeifBackend* backend = HeifBackend();
  if (!backend) {
    NoteTrouble(TDecodeResult::Unsupported);
    return nullptr;
  }
  TDecodeResult trouble = TDecodeResult::Whole;
  std::unique_ptr<Bitmap> picture = backend->Decode(bytes, background, notes, minLongSide, trouble);
  if (trouble != TDecodeResult::Whole) NoteTrouble(trouble);
  return picture;
}

bool HeifShownSize(std::string_view bytes, int& width, int& height) {
  const THeifBackend* backend = HeifBackend();
  return backend && backend->ShownSize(bytes, width, height);
}

}  // namespace zelvora::imaging_detail
