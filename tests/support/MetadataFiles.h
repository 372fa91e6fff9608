#pragma once
// Small picture files made of their metadata: enough structure for the
// metadata locator and editor, no picture a decoder would show.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::test {

struct TiffField {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::string value;  // the value's bytes in the file's byte order; count = size / type size
};

// A TIFF structure: IFD0 with fields (and pointers to the GPS and EXIF IFDs
// when those are not empty), the GPS IFD, the EXIF IFD, then the values
// that do not fit in their entries.
std::string MakeTiff(const std::vector<TiffField>& ifd0, const std::vector<TiffField>& gps,
                     bool bigEndian = false, const std::vector<TiffField>& exif = {});
void PutTiff32(std::string& bytes, std::size_t at, std::uint32_t value, bool bigEndian);
std::uint32_t TiffReadU32(const std::string& bytes, std::size_t at, bool bigEndian);

// Faults a HEIF maker can build in.
struct HeifFaults {
  std::uint32_t exifOffset = 0;        // non-zero: the Exif item's extent starts here
  bool xmpOnExif = false;              // the XMP item's extent is the Exif item's
  bool splitExif = false;              // the Exif item in two pieces with a gap
  std::uint32_t exifHeaderOffset = 0;  // written before the Exif item's TIFF header
};

struct MetadataFile {
  // Empty blocks are left out.
  static std::string Jpeg(std::string_view exif, std::string_view xmp, std::string_view iptc);
  // chunks: whole chunks put before the picture data.
  static std::string Png(std::string_view exif, std::string_view xmp, std::string_view chunks = {});
  static std::string PngChunk(std::string_view type, std::string_view data);
  static std::string Webp(std::string_view exif, std::string_view xmp);
  static std::string Heif(std::string_view exif, std::string_view xmp, std::string_view brand,
                          bool exifInIdat = false, const HeifFaults& faults = {});
};

}  // namespace zelvora::test
