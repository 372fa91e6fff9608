#pragma once
// What the wizard's controls show on its first run, where that differs from
// a reset option set. zelvora-make starts from the same state, so that both
// make the same gallery from the same pictures.

#include <string_view>

namespace zelvora {

class TGallerySet;

inline constexpr std::string_view kFirstRunHomeURL = "index.html";
inline constexpr int kFirstRunJPEGQuality = 90;  // thumbnails and converted pictures alike
inline constexpr int kFirstRunImageMaxWidth = 640;
inline constexpr int kFirstRunImageMaxHeight = 600;

// Puts that state into options; everything else is left as it is.
void ApplyFirstRunControls(TGallerySet& options);

}  // namespace zelvora
