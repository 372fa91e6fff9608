#include "imaging/RawPreview.h"

#include <libraw/libraw.h>

#include <cstdint>
#include <memory>

namespace zelvora::imaging_detail {
namespace {

// LibRaw's own limit for what it allocates on a file's word.
constexpr unsigned kMaxLibRawMemoryMB = 1024;

// LibRaw's flip (as dcraw has it) as an EXIF orientation.
int OrientationOfFlip(int flip) {
  switch (flip) {
    case 3:
      return 3;  // upside down
    case 5:
      return 8;  // turned anticlockwise to show
    case 6:
      return 6;  // turned clockwise to show
    default:
      return 1;
  }
}

}  // namespace

TRawPreview ExtractRawPreview(std::string_view bytes, TPictureNotes& notes) {
  TRawPreview preview;
  auto raw = std::make_unique<LibRaw>();
  raw->imgdata.params.max_raw_memory_mb = kMaxLibRawMemoryMB;
  // LibRaw reads but never writes the buffer.
  if (raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
      raw->unpack_thumb() != LIBRAW_SUCCESS)
    return preview;
  const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
  if (thumb.thumb == nullptr || thumb.tlength == 0) return preview;
  if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
    preview.Format = TPreviewFormat::Jpeg;
  } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3 &&
             static_cast<std::uint64_t>(thumb.twidth) * thumb.theight * 3 == thumb.tlength) {
    preview.Format = TPreviewFormat::Rgb;
    preview.Width = thumb.twidth;
    preview.Height = thumb.theight;
  } else {
    return preview;  // 16-bit and layered previews: not worth showing
  }
  preview.Bytes.assign(thumb.thumb, thumb.tlength);
  notes.Orientation = OrientationOfFlip(raw->imgdata.sizes.flip);
  return preview;
}

}  // namespace zelvora::imaging_detail
