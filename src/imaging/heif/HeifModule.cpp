// The entry point of the HEIF module: the table of its work.

#include "imaging/HeifBackend.h"
#include "imaging/heif/LibheifDecoder.h"

namespace {

using namespace zelvora;
using namespace zelvora::imaging_detail;

std::unique_ptr<Bitmap> Decode(std::string_view bytes, TColor background, TPictureNotes& notes,
                               int minLongSide, TDecodeResult& trouble) {
  std::unique_ptr<Bitmap> picture = LibheifDecode(bytes, background, notes, minLongSide);
  // Noted on this side of the module's border: handed back across it.
  trouble = TakeTrouble();
  return picture;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const THeifBackend* ZelvoraHeifBackend() {
  static const THeifBackend backend{kHeifBackendVersion, Decode, LibheifShownSize};
  return &backend;
}
