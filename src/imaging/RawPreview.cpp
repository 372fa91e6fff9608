#include "imaging/RawPreview.h"

#include <libraw/libraw.h>

#include <cstdint>
#include <memory>

namespace zelvora::imaging_detail {
namespace {

// LibRaw's own limit for what it allocates on a file's word.
constexpr unsigned kMaxLibRawMemoryMB = 1024;

// LibRaw with a look at how it would unpack the preview it chose, before it
// does. LibRaw 0.20 writes past its buffer while unpacking some damaged
// bitmap previews; JPEG previews are only copied out of the file, which
// LibRaw bounds. Cameras embed JPEG previews, so only these are taken.
class TPreviewReader : public LibRaw {
 public:
  bool ChoseJpegPreview(std::size_t fileSize) const {
    const std::int64_t offset = libraw_internal_data.internal_data.toffset;
    const std::uint64_t length = imgdata.thumbnail.tlength;
    return write_thumb == &TPreviewReader::jpeg_thumb && thumb_load_raw == nullptr &&
           length > 0 && offset > 0 && static_cast<std::uint64_t>(offset) < fileSize &&
           length <= fileSize - static_cast<std::uint64_t>(offset);
  }
};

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

std::string ExtractRawPreview(std::string_view bytes, TPictureNotes& notes) {
  std::string preview;
  auto raw = std::make_unique<TPreviewReader>();
  raw->imgdata.params.max_raw_memory_mb = kMaxLibRawMemoryMB;
  // LibRaw reads but never writes the buffer.
  if (raw->open_buffer(const_cast<char*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
      !raw->ChoseJpegPreview(bytes.size()) || raw->unpack_thumb() != LIBRAW_SUCCESS)
    return preview;
  const libraw_thumbnail_t& thumb = raw->imgdata.thumbnail;
  if (thumb.tformat != LIBRAW_THUMBNAIL_JPEG || thumb.thumb == nullptr || thumb.tlength == 0)
    return preview;
  preview.assign(thumb.thumb, thumb.tlength);
  notes.Orientation = OrientationOfFlip(raw->imgdata.sizes.flip);
  return preview;
}

}  // namespace zelvora::imaging_detail
