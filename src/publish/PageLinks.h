#pragma once
// The links of a gallery page, as a web server will see them after upload:
// every href, src, srcset and background of the page's tags, with the size
// an img tag gives its picture, the web addresses of its meta tags, and
// where each address leads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora {

struct TPageLink {
  std::string Address;  // as written in the page, entities decoded
  bool IsImage = false;  // the src of an img tag
  // The size the img tag gives, when it gives both.
  std::optional<int> Width, Height;
  // The img tag offers a srcset: its size is the picture's shape, and the
  // src may be any of the candidates, larger or smaller.
  bool HasSrcset = false;
  // The tag it was found in, lower case ("a", "img", "meta").
  std::string Tag;
};

// Every link of a page, in page order. Comments and the text of scripts
// and styles are skipped; tags are read however they are spelt.
std::vector<TPageLink> PageLinks(std::string_view page);

enum class TLinkTarget {
  Web,       // a web or mail address, or a place in the same page
  Outside,   // leaves the gallery folder: "../", an absolute path, "file:"
  Inside,    // a file of the gallery
  Script,    // a "javascript:", "vbscript:" or "data:" address, however spelt
};

struct TResolvedLink {
  TLinkTarget Target = TLinkTarget::Web;
  // For Inside: the file's path relative to the gallery folder, with "/"
  // between folders, percent escapes decoded, query and fragment gone.
  std::string Path;
};

// Where an address of a page leads; pageFolder is the page's folder relative
// to the gallery ("" for a page at the top, else ending in "/").
TResolvedLink ResolveLink(std::string_view address, std::string_view pageFolder);

// True when the page ends with its closing </html> tag (blanks after it
// allowed).
bool PageIsWhole(std::string_view page);

}  // namespace zelvora
