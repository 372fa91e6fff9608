#pragma once
// The version of what the imaging code makes of a picture. Raise it whenever
// a picture decodes to other pixels than before (a new decoder, a fix in
// one, colour handling), so that what was made from earlier output can tell
// it is stale.

namespace zelvora {

// 1: BMP, ICO, JPEG and GIF. 2: HEIC/HEIF, AVIF, WebP, PNG, TIFF and camera
// RAW previews; embedded colour profiles converted to sRGB.
inline constexpr int kImagingCodeVersion = 2;

}  // namespace zelvora
