#pragma once
// HEIF and AVIF pictures need libheif, which brings its HEVC and AV1
// coders along: the module zelvora-heif.so (util/ProgramFiles.h) hands
// the work over at the first such picture a run meets. Private to
// src/imaging.

#include <memory>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Colors.h"
#include "imaging/DecodeResult.h"
#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

// Raised whenever this table changes, so that a module of another build is
// refused rather than called wrongly.
inline constexpr int kHeifBackendVersion = 1;

struct THeifBackend {
  int Version = kHeifBackendVersion;  // first: the loader checks it
  // DecodeHeif; trouble receives what the decoding noted (NoteTrouble).
  std::unique_ptr<Bitmap> (*Decode)(std::string_view bytes, TColor background,
                                    TPictureNotes& notes, int minLongSide,
                                    TDecodeResult& trouble);
  bool (*ShownSize)(std::string_view bytes, int& width, int& height);
};

// The loaded table; nullptr when the module is missing or cannot be loaded.
const THeifBackend* HeifBackend();

}  // namespace zelvora::imaging_detail

// The module's one entry point.
extern "C" const zelvora::imaging_detail::THeifBackend* ZelvoraHeifBackend();
