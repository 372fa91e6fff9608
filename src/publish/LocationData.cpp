#include "publish/LocationData.h"

#include <exiv2/exiv2.hpp>

#include <cctype>
#include <mutex>
#include <optional>

#include "imaging/ImageLoader.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

// exiv2's XMP toolkit is shared by every thread and wants a lock of ours;
// its warnings would go to standard error, which is not ours to write on.
std::mutex xmpMutex;

void LockXmp(void*, bool lock) {
  if (lock) {
    xmpMutex.lock();
  } else {
    xmpMutex.unlock();
  }
}

void PrepareExiv2() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::XmpParser::initialize(LockXmp, nullptr);
  });
}

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool IsGpsPositionKey(const std::string& key) {
  return key == "Exif.GPSInfo.GPSLatitude" || key == "Exif.GPSInfo.GPSLongitude" ||
         key == "Xmp.exif.GPSLatitude" || key == "Xmp.exif.GPSLongitude";
}

bool IsExifLocationKey(const std::string& key) {
  return key.starts_with("Exif.GPSInfo.") || key == "Exif.Image.GPSTag";
}

// XMP has GPS properties outside the exif schema too (drones write their
// own), and the places of the iptc, iptcExt and photoshop schemas.
bool IsXmpLocationKey(const std::string& key) {
  const std::string lower = Lower(key);
  return lower.find("gps") != std::string::npos || lower.find("location") != std::string::npos ||
         lower == "xmp.photoshop.city" || lower == "xmp.photoshop.state" ||
         lower == "xmp.photoshop.country" || lower == "xmp.iptc.countrycode";
}

bool IsIptcLocationKey(const std::string& key) {
  static const char* const kPlaces[] = {
      "Iptc.Application2.City",        "Iptc.Application2.SubLocation",
      "Iptc.Application2.ProvinceState", "Iptc.Application2.CountryCode",
      "Iptc.Application2.CountryName", "Iptc.Application2.LocationCode",
      "Iptc.Application2.LocationName",
  };
  for (const char* place : kPlaces)
    if (key == place) return true;
  return false;
}

Exiv2::Image::AutoPtr OpenBytes(std::string_view bytes) {
  PrepareExiv2();
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
      reinterpret_cast<const Exiv2::byte*>(bytes.data()), static_cast<long>(bytes.size()));
  if (image.get() != nullptr) image->readMetadata();
  return image;
}

template <class Data, class Predicate>
bool EraseKeys(Data& data, Predicate isLocation) {
  bool erased = false;
  for (auto it = data.begin(); it != data.end();) {
    if (isLocation(it->key())) {
      it = data.erase(it);
      erased = true;
    } else {
      ++it;
    }
  }
  return erased;
}

}  // namespace

bool HasGpsPosition(std::string_view bytes) {
  if (bytes.empty()) return false;
  try {
    Exiv2::Image::AutoPtr image = OpenBytes(bytes);
    if (image.get() == nullptr) return false;
    for (const Exiv2::Exifdatum& datum : image->exifData())
      if (IsGpsPositionKey(datum.key())) return true;
    for (const Exiv2::Xmpdatum& datum : image->xmpData())
      if (IsGpsPositionKey(datum.key())) return true;
  } catch (...) {
    // A file exiv2 cannot read tells nothing of a place.
  }
  return false;
}

bool FileHasGpsPosition(const std::string& path) {
  try {
    std::optional<std::string> bytes = ReadFileBytes(path, kMaxPictureFileBytes);
    return bytes && HasGpsPosition(*bytes);
  } catch (...) {
    return false;  // no memory for the file: nothing can be told of it
  }
}

TLocationRemoval RemoveLocation(std::string& bytes) {
  if (bytes.empty()) return TLocationRemoval::Unchanged;
  try {
    Exiv2::Image::AutoPtr image = OpenBytes(bytes);
    if (image.get() == nullptr) return TLocationRemoval::Failed;
    bool erased = EraseKeys(image->exifData(), IsExifLocationKey);
    erased = EraseKeys(image->xmpData(), IsXmpLocationKey) || erased;
    erased = EraseKeys(image->iptcData(), IsIptcLocationKey) || erased;
    // A file without a place is left as it is, byte for byte.
    if (!erased) return TLocationRemoval::Unchanged;
    // The packet read from the file would be written back as it was.
    image->setXmpPacket(std::string());
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    if (io.open() != 0) return TLocationRemoval::Failed;
    const long size = io.size();
    Exiv2::DataBuf written = io.read(size);
    io.close();
    if (size <= 0 || written.size_ != size) return TLocationRemoval::Failed;
    bytes.assign(reinterpret_cast<const char*>(written.pData_), static_cast<std::size_t>(size));
    return TLocationRemoval::Removed;
  } catch (...) {
    return TLocationRemoval::Failed;
  }
}

}  // namespace zelvora
