// The public addresses of a gallery's files, from the site address it is
// published at.

#include <string>
#include <string_view>
#include <vector>

#include "gallery/GalleryFileNames.h"
#include "gallery/GallerySet.h"
#include "html/HtmlHelpers.h"
#include "html/ModernPages.h"
#include "util/TextUtils.h"

namespace zelvora {

// Returns empty when there is no site address or url, or when url cannot sit under the site. That
// is the case when url starts with "/" or has a ":" before its first "/" ("mailto:x" is refused,
// "a/b:c" is not).
std::string SiteURL(const TGallerySet& options, const std::string& folder, std::string_view url) {
  if (options.SiteAddress.empty() || url.empty()) return {};
  if (url.starts_with('/') || url.substr(0, url.find('/')).find(':') != std::string_view::npos)
    return {};
  std::vector<std::string> segments;
  for (std::string_view rest = folder; !rest.empty();) {
    const std::size_t slash = std::min(rest.find('/'), rest.size());
    if (slash > 0) segments.emplace_back(rest.substr(0, slash));
    rest.remove_prefix(std::min(slash + 1, rest.size()));
  }
  // Each leading "./" is dropped and each "../" climbs one segment. Folder "trips/2020" with
  // "../a.html" gives the site address + "trips/a.html". Climbing above the root gives empty.
  while (url.starts_with("../") || url.starts_with("./")) {
    if (url.starts_with("./")) {
      url.remove_prefix(2);
      continue;
    }
    if (segments.empty()) return {};
    segments.pop_back();
    url.remove_prefix(3);
  }
  if (url.find("/../") != std::string_view::npos || url == ".." || url.ends_with("/.."))
    return {};
  std::string address = options.SiteAddress;
  for (const std::string& segment : segments)
    address += URLEncode(segment, URLNameChars()) + "/";
  return address + std::string(url);
}

std::string SitePageURL(const TGallerySet& options, const std::string& folder,
                        const std::string& file) {
  const std::string url = SiteURL(options, folder, URLEncode(file, URLNameChars()));
  // A start page gets its folder's address, ending in "/". The "/" in the test spares a file whose
  // name merely ends like the start page's.
  return url.ends_with(std::string("/") + kStartPageFileName)
             ? url.substr(0, url.size() - std::string_view(kStartPageFileName).size())
             : url;
}

}  // namespace zelvora
