// An S3 server's listing page and error document, as hostile as they
// like: read without a crash, never more objects than the document has
// Contents elements, and never one without a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upload/S3Listing.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::size_t contents = 0;
  for (std::size_t at = xml.find("Contents"); at != std::string_view::npos;
       at = xml.find("Contents", at + 1))
    ++contents;
  const TS3ListingPage page = ParseS3Listing(xml);
  if (page.Objects.size() > contents) std::abort();
  for (const TS3Object& object : page.Objects)
    if (object.Key.empty() || object.Size < -1) std::abort();
  ParseS3Error(xml);
  return 0;
}
