// The page reader of the gallery check on any text: every link it finds
// resolves, and a path it calls inside the gallery never climbs out of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "publish/PageLinks.h"
#include "util/TextUtils.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  PageIsWhole(page);
  if (auto bad = FirstInvalidUtf8(page); bad && *bad >= size) std::abort();
  for (const TPageLink& link : PageLinks(page)) {
    for (std::string_view folder : {"", "sub/"}) {
      const TResolvedLink target = ResolveLink(link.Address, folder);
      if (target.Target != TLinkTarget::Inside) continue;
      const std::string& path = target.Path;
      if (path.starts_with("/") || path == ".." || path.starts_with("../") ||
          path.find("/../") != std::string::npos || path.ends_with("/.."))
        std::abort();
    }
  }
  return 0;
}
