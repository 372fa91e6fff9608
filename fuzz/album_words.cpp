// What albums and dates are read from: an album.txt, EXIF date texts and
// offsets, file names with dates, and a picture file's EXIF dates.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gallery/AlbumTree.h"
#include "gallery/TakenDate.h"
#include "metadata/DateTaken.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TDateTime now = EncodeDateTime(2025, 6, 1);
  ParseAlbumText(bytes);
  DateFromFileName(bytes, now);
  const std::size_t split = bytes.find('\n');
  ParseExifDate(bytes.substr(0, split),
                split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1), now);
  ExifTakenDate(bytes, now);
  return 0;
}
