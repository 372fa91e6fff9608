#pragma once
// Writing bitmaps as JPEG: 24-bit colour, the library's default parameters,
// quality with baseline tables forced, optionally simple progressive scans.

#include <optional>
#include <string>
#include <string_view>

#include "imaging/Bitmap.h"
#include "imaging/Plane.h"

namespace zelvora {

// The JPEG file's bytes; nullopt when the bitmap is empty or the encoder
// fails (for example a side above 65500). Quality is clamped to 1..100.
std::optional<std::string> EncodeBitmapAsJPEG(const Bitmap& bitmap, int quality,
                                              bool progressive);

// The same from YCbCr planes, baseline, 4:2:0: the chroma planes must be
// half the luma's size each way, rounded up. nullopt when they are not or
// the encoder fails.
std::optional<std::string> EncodePlanesAsJPEG(const TYccPlanes& planes, int quality);

// Encodes in memory, then creates or replaces the file at path. False when
// there is no bitmap, encoding fails or the file cannot be written whole; a
// partly written file is removed. smoothing only matters when decoding and
// is accepted for the callers' sake.
bool SaveBitmapAsJPEG(const Bitmap* bitmap, std::string_view path, int quality, bool smoothing,
                      bool progressive);

}  // namespace zelvora
