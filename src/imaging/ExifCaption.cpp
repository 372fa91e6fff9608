#include "imaging/ExifCaption.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <memory>

namespace zelvora {
namespace {

// The APP1 marker lies at the start of a JPEG and holds at most 64 KB; the
// rest of a large file is not handed to libexif.
constexpr std::size_t kExifSearchBytes = 256 * 1024;

struct TExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::string AsciiText(ExifData* data, ExifIfd ifd, ExifTag tag) {
  ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
  if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) return {};
  std::string text;
  for (unsigned int i = 0; i < entry->size && entry->data[i] != 0; ++i) {
    const char c = static_cast<char>(entry->data[i]);
    text += (c >= 0x20 && c < 0x7F) ? c : ' ';
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "YYYY:MM:DD HH:MM:SS" as "YYYY-MM-DD HH:MM"; anything else as it stands,
// and a blank date ("    :  :  ") as nothing.
std::string DateText(std::string raw) {
  if (raw.find_first_of("123456789") == std::string::npos) return {};
  if (raw.size() >= 16 && raw[4] == ':' && raw[7] == ':' && raw[10] == ' ') {
    raw[4] = '-';
    raw[7] = '-';
    raw.resize(16);
  }
  return raw;
}

}  // namespace

TExifCaption ReadExifCaption(std::string_view fileBytes) {
  TExifCaption caption;
  const std::size_t size = std::min(fileBytes.size(), kExifSearchBytes);
  if (size < 4) return caption;
  std::unique_ptr<ExifData, TExifDataDeleter> data(exif_data_new());
  if (!data) return caption;
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(fileBytes.data()),
                      static_cast<unsigned int>(size));

  std::string taken = AsciiText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
  if (taken.empty()) taken = AsciiText(data.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME);
  caption.Taken = DateText(std::move(taken));

  const std::string make = AsciiText(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE);
  const std::string model = AsciiText(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL);
  // Most cameras repeat the maker in the model ("Canon" / "Canon EOS 80D").
  if (make.empty() || model.rfind(make, 0) == 0)
    caption.Camera = model;
  else
    caption.Camera = model.empty() ? make : make + " " + model;
  return caption;
}

}  // namespace zelvora
