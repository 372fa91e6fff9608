// Videos from memory: the probe and the poster frame over damaged and
// hostile MP4, MOV, WebM, MKV and AVI files. FFmpeg itself is not
// instrumented; our limits, seeking, frame search and turning are.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "video/VideoPoster.h"
#include "video/VideoProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Small inputs only: a large one spends the run inside FFmpeg's decoders.
  if (size > 64 * 1024) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const zelvora::TVideoInfo info = zelvora::ProbeVideoBytes(bytes);
  const zelvora::TVideoPoster poster = zelvora::ReadVideoPosterFromBytes(bytes);
  // Both read the same header: they must agree on what the file is.
  if (info.Ok() && poster.Picture &&
      (poster.Picture->Width() < 1 || poster.Picture->Height() < 1))
    __builtin_trap();
  return 0;
}
