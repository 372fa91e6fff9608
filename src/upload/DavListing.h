#pragma once
// A WebDAV server's answer to PROPFIND (a 207 multistatus document): each
// resource it names, read without an XML library and without trusting the
// server: a broken document gives what could be read, never more.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TDavEntry {
  std::string Path;  // the href's path, decoded, without scheme and host
  bool Folder = false;
  std::int64_t Size = -1;  // getcontentlength; -1 when not told
};

std::vector<TDavEntry> ParseDavListing(std::string_view xml);

}  // namespace zelvora
