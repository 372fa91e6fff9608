/*
 * Finds the place-telling properties of an XMP packet with a small tag scanner rather than a full
 * XML parser. A first pass maps every namespace prefix declared anywhere to its URI. A second pass
 * walks the tags with a stack of open elements. It takes place attributes of rdf:Description tags
 * and place elements directly inside one, each as the byte range of its markup, flagged when a
 * coordinate. Properties with no text and no data attributes are not listed, and markup that is
 * unclosed or unmatched sets the damage flag.
 */
#include "metadata/XmpPlaces.h"

#include <map>

#include "util/TextUtils.h"

namespace zelvora {
namespace {

// Properties are matched by namespace URI, not by prefix, so any prefix bound to these namespaces
// is read alike.
constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr std::string_view kIptcCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
constexpr std::string_view kDji = "http://www.dji.com/drone-dji/1.0/";

struct TAttribute {
  std::string_view name, value;
  // The range from start to end covers the name, the equals sign and the quoted value, so the
  // whole attribute can be blanked.
  std::size_t start = 0, end = 0;  // the name's first byte, after the closing quote
};

struct TTag {
  enum { Start, End, Other } kind = Other;
  bool selfClosing = false;
  std::string_view name;
  std::size_t start = 0, end = 0;  // '<' and after '>'
  std::vector<TAttribute> attributes;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Any byte but whitespace and these markup characters counts, so names are not checked further.
bool IsNameChar(char c) { return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<'; }

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (!IsSpace(c)) return false;
  return true;
}

// The next markup from pos: a tag, or a comment, processing instruction,
// CDATA section or declaration (kind Other). False at the end of the text
// or where markup is not closed (damaged set).
bool NextTag(std::string_view xml, std::size_t& pos, TTag& tag, bool& damaged) {
  // When markup is cut short, tag keeps its name and the attributes read so far; CollectNamespaces
  // and Run's last check rely on this.
  pos = xml.find('<', pos);
  if (pos == std::string_view::npos) return false;
  tag = TTag{};
  tag.start = pos;
  auto skipTo = [&](std::string_view end) {
    const std::size_t found = xml.find(end, pos);
    if (found == std::string_view::npos) return damaged = true, false;
    pos = tag.end = found + end.size();
    return true;
  };
  const std::string_view rest = xml.substr(pos);
  if (rest.starts_with("<!--")) return skipTo("-->");
  if (rest.starts_with("<![CDATA[")) return skipTo("]]>");
  if (rest.starts_with("<?")) return skipTo("?>");
  // Any other <! markup ends at its first '>'.
  if (rest.starts_with("<!")) return skipTo(">");
  std::size_t at = pos + 1;
  if (at < xml.size() && xml[at] == '/') {
    tag.kind = TTag::End;
    ++at;
  } else {
    tag.kind = TTag::Start;
  }
  const std::size_t nameStart = at;
  while (at < xml.size() && IsNameChar(xml[at])) ++at;
  tag.name = xml.substr(nameStart, at - nameStart);
  if (tag.name.empty()) return damaged = true, false;
  while (true) {
    while (at < xml.size() && IsSpace(xml[at])) ++at;
    if (at >= xml.size()) return damaged = true, false;
    if (xml[at] == '>') break;
    if (xml[at] == '/' && at + 1 < xml.size() && xml[at + 1] == '>') {
      tag.selfClosing = true;
      ++at;
      break;
    }
    // An end tag may hold nothing but blanks before its '>'.
    if (tag.kind == TTag::End) return damaged = true, false;
    TAttribute attribute;
    attribute.start = at;
    while (at < xml.size() && IsNameChar(xml[at])) ++at;
    attribute.name = xml.substr(attribute.start, at - attribute.start);
    while (at < xml.size() && IsSpace(xml[at])) ++at;
    if (attribute.name.empty() || at >= xml.size() || xml[at] != '=') return damaged = true, false;
    ++at;
    while (at < xml.size() && IsSpace(xml[at])) ++at;
    if (at >= xml.size() || (xml[at] != '"' && xml[at] != '\'')) return damaged = true, false;
    // A value runs to the next quote of the same kind and is taken as written, with entities not
    // decoded.
    const std::size_t close = xml.find(xml[at], at + 1);
    if (close == std::string_view::npos) return damaged = true, false;
    attribute.value = xml.substr(at + 1, close - at - 1);
    attribute.end = at = close + 1;
    tag.attributes.push_back(attribute);
  }
  // For a self-closing tag at is on the '>', so end lies just after it too.
  pos = tag.end = at + 1;
  return true;
}

std::string_view PrefixOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}
std::string_view LocalOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool Contains(std::string_view text, std::string_view lowerPart) {
  return LowerCase(std::string(text)).find(lowerPart) != std::string::npos;
}

// Whether a property tells the place, and whether it is a coordinate.
bool IsPlaceProperty(std::string_view uri, std::string_view local, bool& position) {
  // Coordinates come first: any local name starting with gps, in any namespace, or containing
  // latitude or longitude, so exif:GPSLatitude is a position and GPSVersionID is left out. Then
  // places: Iptc4xmpExt:LocationCreated holds "location" and is a place, not a position.
  const std::string lower = LowerCase(std::string(local));
  position = true;
  if (lower == "gpsversionid") return false;
  if (lower.starts_with("gps") || Contains(lower, "latitude") || Contains(lower, "longitude"))
    return true;
  if (uri == kDji && local == "AbsoluteAltitude") return true;
  position = false;
  if (uri == kPhotoshop) return local == "City" || local == "State" || local == "Country";
  if (uri == kIptcCore && local == "CountryCode") return true;
  return Contains(lower, "location");
}

class TScanner {
 public:
  explicit TScanner(std::string_view xml) : xml_(xml) {}

  std::vector<TXmpPlace> Run(bool& damaged) {
    CollectNamespaces(damaged);
    std::vector<TXmpPlace> places;
    // Views into the packet; only elements not taken as properties go on it.
    std::vector<std::string_view> open;  // names of the open elements
    std::size_t pos = 0;
    TTag tag;
    while (NextTag(xml_, pos, tag, damaged)) {
      if (tag.kind == TTag::End) {
        // A mismatched end tag stops the scan, and places found before it are kept.
        if (open.empty() || open.back() != tag.name) {
          damaged = true;  // not well-formed: what follows cannot be trusted
          break;
        }
        open.pop_back();
        continue;
      }
      if (tag.kind != TTag::Start) continue;
      // A description's attributes are its simple properties, such as photoshop:City; those with
      // blank values are not listed.
      if (IsDescription(tag.name)) AttributePlaces(tag, places);
      bool position = false;
      // Only direct children of a description are properties. The whole element, nested structure
      // included, becomes one range and is not pushed, since SkipElement has already moved past
      // it. An element that never closes stops the scan.
      if (!open.empty() && IsDescription(open.back()) && IsPlace(tag.name, position)) {
        std::size_t end = tag.end;
        bool filled = HasData(tag);
        if (!tag.selfClosing && !SkipElement(tag.name, pos, end, filled, damaged)) break;
        if (filled) places.push_back({std::string(tag.name), {tag.start, end - tag.start}, position});
        continue;
      }
      if (!tag.selfClosing) open.push_back(tag.name);
    }
    // Text cut inside a description's start tag (a piece of a larger
    // packet): its whole attributes still count.
    if (damaged && tag.kind == TTag::Start && IsDescription(tag.name)) AttributePlaces(tag, places);
    return places;
  }

 private:
  void CollectNamespaces(bool& damaged) {
    std::size_t pos = 0;
    TTag tag;
    bool ignored = false;
    bool more = true;
    while (more) {
      // Tags need not match in this pass. A prefix declared twice keeps the last URI, whatever its
      // scope.
      more = NextTag(xml_, pos, tag, ignored);  // a tag cut short keeps what was read of it
      for (const TAttribute& a : tag.attributes)
        if (a.name.starts_with("xmlns:")) namespaces_[a.name.substr(6)] = a.value;
    }
    damaged = damaged || ignored;
  }

  void AttributePlaces(const TTag& tag, std::vector<TXmpPlace>& places) const {
    for (const TAttribute& a : tag.attributes) {
      bool position = false;
      if (IsPlace(a.name, position) && !IsBlank(a.value))
        places.push_back({std::string(a.name), {a.start, a.end - a.start}, position});
    }
  }

  std::string_view UriOf(std::string_view name) const {
    const auto it = namespaces_.find(PrefixOf(name));
    // An undeclared prefix gives an empty URI, which matches none of the namespaces above.
    return it == namespaces_.end() ? std::string_view() : it->second;
  }

  bool IsDescription(std::string_view name) const {
    return LocalOf(name) == "Description" && UriOf(name) == kRdf;
  }

  bool IsPlace(std::string_view name, bool& position) const {
    // Unprefixed names, namespace declarations and RDF's own names are never properties.
    if (PrefixOf(name).empty() || PrefixOf(name) == "xmlns" || UriOf(name) == kRdf) return false;
    return IsPlaceProperty(UriOf(name), LocalOf(name), position);
  }

  // A tag's attributes other than namespaces and RDF's own carry data.
  bool HasData(const TTag& tag) const {
    for (const TAttribute& a : tag.attributes)
      if (!a.name.starts_with("xmlns") && UriOf(a.name) != kRdf && !IsBlank(a.value)) return true;
    return false;
  }

  // Moves past the end tag of the element just opened; end is set after it,
  // filled when any text or data attribute lies inside.
  bool SkipElement(std::string_view name, std::size_t& pos, std::size_t& end, bool& filled,
                   bool& damaged) {
    std::vector<std::string_view> open{name};
    TTag tag;
    std::size_t textFrom = pos;
    while (NextTag(xml_, pos, tag, damaged)) {
      // Non-blank text between tags fills the element; textFrom starts at the end of the opening
      // tag.
      filled = filled || !IsBlank(xml_.substr(textFrom, tag.start - textFrom));
      textFrom = tag.end;
      if (tag.kind == TTag::Start) {
        filled = filled || HasData(tag);
        if (!tag.selfClosing) open.push_back(tag.name);
      } else if (tag.kind == TTag::End) {
        // A mismatched end tag ends the skip with damage set, and the element is not listed.
        if (open.back() != tag.name) break;
        open.pop_back();
        if (open.empty()) {
          end = tag.end;
          return true;
        }
      } else if (tag.kind == TTag::Other && xml_.substr(tag.start).starts_with("<![CDATA[")) {
        // An empty CDATA section is 12 bytes, "<![CDATA[" and "]]>"; anything more, even blanks,
        // counts as filled.
        filled = filled || tag.end - tag.start > 12;
      }
    }
    damaged = true;
    return false;
  }

  std::string_view xml_;
  std::map<std::string_view, std::string_view> namespaces_;
};

}  // namespace

// damaged may be null when only the places are wanted.
std::vector<TXmpPlace> FindXmpPlaces(std::string_view packet, bool* damaged) {
  bool bad = false;
  std::vector<TXmpPlace> places = TScanner(packet).Run(bad);
  if (damaged) *damaged = bad;
  return places;
}

}  // namespace zelvora
