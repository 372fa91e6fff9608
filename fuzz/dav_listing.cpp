// A WebDAV server's PROPFIND answer, as hostile as it likes: read without
// a crash, and never more resources than the document has response
// elements.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "upload/DavListing.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view xml(reinterpret_cast<const char*>(data), size);
  std::size_t responses = 0;
  for (std::size_t at = xml.find("response"); at != std::string_view::npos;
       at = xml.find("response", at + 1))
    ++responses;
  for (const TDavEntry& entry : ParseDavListing(xml)) {
    if (entry.Size < -1) std::abort();
    if (responses-- == 0) std::abort();
  }
  return 0;
}
