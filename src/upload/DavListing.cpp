/*
 * Walks a PROPFIND answer tag by tag with plain string searches, keeping one entry open from a
 * response's start tag to its end tag. Inside it, a collection tag marks a folder, the first href
 * gives the path and getcontentlength gives the size. An entry is kept only when its response
 * closes after an href was read, so a document cut short loses its last entry rather than giving
 * half of one.
 */
#include "upload/DavListing.h"

#include <cctype>

#include "util/TextUtils.h"

namespace zelvora {

namespace {

// -1 for anything but a hex digit, so a "%" without two hex digits after it is kept as text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An href's path: without "scheme://host", percent escapes decoded.
std::string HrefPath(std::string_view href) {
  if (const std::size_t scheme = href.find("://"); scheme != std::string_view::npos) {
    const std::size_t slash = href.find('/', scheme + 3);
    href = slash == std::string_view::npos ? std::string_view("/") : href.substr(slash);
  }
  std::string out;
  for (std::size_t i = 0; i < href.size(); ++i) {
    // Needs two characters after the "%": "a%20b" gives "a b", while "%4" at the end stays as it
    // is.
    if (href[i] == '%' && i + 2 < href.size() && HexValue(href[i + 1]) >= 0 &&
        HexValue(href[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(href[i + 1]) * 16 + HexValue(href[i + 2]));
      i += 2;
    } else {
      out += href[i];
    }
  }
  return out;
}

// "D:href" and "href" alike: namespaces are told by prefixes that each
// server chooses.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

std::vector<TDavEntry> ParseDavListing(std::string_view xml) {
  std::vector<TDavEntry> entries;
  TDavEntry entry;
  bool inResponse = false, haveHref = false;
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
    const std::size_t close = xml.find('>', at);
    if (close == std::string_view::npos) break;
    std::string_view tag = xml.substr(at + 1, close - at - 1);
    const std::size_t textStart = close + 1;
    // at moves past the tag before any continue below, so every round advances.
    at = close + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    // "<d:collection/>" is empty: it still marks a folder, but an empty href or size has no text
    // to read.
    const bool empty = !tag.empty() && tag.back() == '/';
    const std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
    // The name ends at a space, tab, line break or "/", so attributes and a closing slash fall
    // away: "d:href xmlns:d=..." gives "href".
    const std::string_view name = LocalName(tag.substr(0, nameEnd));
    if (name == "response") {
      if (!closing && !empty) {
        entry = {};
        inResponse = true;
        haveHref = false;
      } else if (closing && inResponse) {
        // A response without an href is dropped.
        if (haveHref) entries.push_back(std::move(entry));
        inResponse = false;
      }
      continue;
    }
    if (!inResponse || closing) continue;
    if (name == "collection") {
      entry.Folder = true;
    } else if ((name == "href" && !haveHref) || name == "getcontentlength") {
      if (empty) continue;
      // The text runs to the next "<", so a document that ends inside it stops the reading.
      const std::size_t textEnd = xml.find('<', textStart);
      if (textEnd == std::string_view::npos) break;
      std::string text = XmlUnescape(xml.substr(textStart, textEnd - textStart));
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
      while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
      if (name == "href") {
        entry.Path = HrefPath(text);
        haveHref = true;
      } else if (!text.empty() && text.size() <= 18 &&
                 text.find_first_not_of("0123456789") == std::string::npos) {
        entry.Size = std::stoll(text);
      }
    }
  }
  return entries;
}

}  // namespace zelvora
