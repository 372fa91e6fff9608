/*
 * Scans gallery pages for their links without a full HTML parser and sorts each address by where
 * it would lead after upload. PageLinks walks the page tag by tag, skipping comments,
 * declarations, end tags and the bodies of script and style; ReadAttributes splits each start tag
 * into lower-case names and entity-decoded values, and AddTagLinks turns the link-bearing ones
 * into TPageLink entries, splitting srcset into its candidates. ResolveLink classes one address as
 * Web, Outside, Inside or Script, folding "." and ".." against the page's folder, and PageIsWhole
 * checks that a page was written to its end.
 */
#include "publish/PageLinks.h"

#include <cctype>
#include <charconv>

#include "html/HtmlHelpers.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

// The five characters HTML parses as white space between attributes.
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Position of needle in text from start, without regard to letter case.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t start) {
  // The bound stops at the last place a whole needle still fits. Only text is lowered, so needle
  // must be given in lower case, as "</" plus a lowered tag name is.
  for (std::size_t i = start; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && LowerChar(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The character references a browser decodes in an attribute value; the
// writers only use numeric ones and the four named ones of HTML 2.
std::string DecodeEntities(std::string_view value) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out += value[i];
      continue;
    }
    std::string_view rest = value.substr(i + 1);
    bool done = false;
    for (const auto& [name, c] : kNamed) {
      if (rest.starts_with(name)) {
        out += c;
        i += name.size();
        done = true;
        break;
      }
    }
    // Numeric references come in decimal ("&#38;") or hex ("&#x26;"); after "#x" only hex digits
    // are read.
    if (!done && rest.starts_with("#")) {
      const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      const char* first = rest.data() + (hex ? 2 : 1);
      unsigned long cp = 0;
      auto [end, ec] = std::from_chars(first, rest.data() + rest.size(), cp, hex ? 16 : 10);
      // from_chars stops at the first non-digit, so "&#38x" decodes 38 and keeps the "x" as text.
      // A reference with no digits ("&#;") or too large for unsigned long fails here and stays as
      // written.
      if (ec == std::errc() && end != first) {
        // A code point above 0x10FFFF is consumed but writes nothing.
        if (cp <= 0x10FFFF) AppendUtf8(out, static_cast<char32_t>(cp));
        // end - rest.data() counts the characters read after "&": for "#x41" it is 4, so i lands
        // on the "1" and the loop's ++i moves past it. A following ";" is taken too but is not
        // required.
        i += static_cast<std::size_t>(end - rest.data());
        if (end < rest.data() + rest.size() && *end == ';') ++i;
        done = true;
      }
    }
    // An "&" that starts no known reference stays as written, so "&nbsp;" or "&copy;" pass through
    // undecoded.
    if (!done) out += '&';
  }
  return out;
}

// Reads a leading decimal integer: "640px" gives 640, "100%" gives 100, while "auto", an empty
// value or one beyond int range gives nothing.
std::optional<int> ParseSize(std::string_view value) {
  int number = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end == value.data()) return std::nullopt;
  return number;
}

struct TAttribute {
  std::string name;  // lower case
  std::string value;
};

// Reads the attributes of a tag from pos (just after its name) to its ">".
// Returns the position after the ">".
std::size_t ReadAttributes(std::string_view page, std::size_t pos,
                           std::vector<TAttribute>& attributes) {
  const std::size_t n = page.size();
  while (pos < n) {
    while (pos < n && (IsHtmlSpace(page[pos]) || page[pos] == '/')) ++pos;
    if (pos >= n) break;
    if (page[pos] == '>') return pos + 1;
    const std::size_t nameStart = pos;
    while (pos < n && !IsHtmlSpace(page[pos]) && page[pos] != '=' && page[pos] != '>' &&
           page[pos] != '/')
      ++pos;
    TAttribute attribute{LowerCase(page.substr(nameStart, pos - nameStart)), {}};
    while (pos < n && IsHtmlSpace(page[pos])) ++pos;
    if (pos < n && page[pos] == '=') {
      ++pos;
      while (pos < n && IsHtmlSpace(page[pos])) ++pos;
      if (pos < n && (page[pos] == '"' || page[pos] == '\'')) {
        const char quote = page[pos++];
        // An unclosed quote runs to the end of the page; pos then becomes n + 1 and the loop ends.
        std::size_t end = page.find(quote, pos);
        if (end == std::string_view::npos) end = n;
        attribute.value = DecodeEntities(page.substr(pos, end - pos));
        pos = end + 1;
      } else {
        const std::size_t start = pos;
        while (pos < n && !IsHtmlSpace(page[pos]) && page[pos] != '>') ++pos;
        attribute.value = DecodeEntities(page.substr(start, pos - start));
      }
    }
    // A character that starts no name, such as a lone "=", would otherwise leave pos where it was
    // and the loop would never end; an attribute with an empty name is still recorded.
    if (pos == nameStart) ++pos;  // a stray "=" or the like: move on
    attributes.push_back(std::move(attribute));
  }
  // A tag never closed by ">" returns the page's length, which ends the caller's scan.
  return n;
}

// Each comma-separated candidate gives its URL, the text up to its first blank; the width or
// density descriptor after it is dropped. "a.jpg 1x, b.jpg 2x" gives a.jpg and b.jpg, and an empty
// candidate as in "a.jpg,,b.jpg" gives nothing.
void AddSrcset(std::string_view srcset, std::vector<TPageLink>& links) {
  std::size_t pos = 0;
  while (pos < srcset.size()) {
    std::size_t end = srcset.find(',', pos);
    if (end == std::string_view::npos) end = srcset.size();
    std::string_view candidate = srcset.substr(pos, end - pos);
    while (!candidate.empty() && IsHtmlSpace(candidate.front())) candidate.remove_prefix(1);
    std::size_t urlEnd = 0;
    while (urlEnd < candidate.size() && !IsHtmlSpace(candidate[urlEnd])) ++urlEnd;
    if (urlEnd > 0) {
      TPageLink link;
      link.Address = std::string(candidate.substr(0, urlEnd));
      links.push_back(std::move(link));
    }
    pos = end + 1;
  }
}

// A first pass gathers width, height and srcset, so the src link gets them wherever they stand in
// the tag. When a name repeats, the last one wins.
void AddTagLinks(std::string_view tag, const std::vector<TAttribute>& attributes,
                 std::vector<TPageLink>& links) {
  const bool img = tag == "img";
  std::optional<int> width, height;
  bool srcset = false;
  for (const TAttribute& a : attributes) {
    if (a.name == "width") width = ParseSize(a.value);
    if (a.name == "height") height = ParseSize(a.value);
    if (a.name == "srcset") srcset = true;
  }
  // This tag's links start here, so the last loop sets the tag name on them and on no earlier
  // link.
  const std::size_t first = links.size();
  for (const TAttribute& a : attributes) {
    // A meta tag's content is a link only when it is a web address (a
    // shared link's picture and address).
    const bool metaAddress = tag == "meta" && a.name == "content" &&
                             (LowerCase(Trim(a.value)).starts_with("https://") ||
                              LowerCase(Trim(a.value)).starts_with("http://"));
    if (metaAddress) {
      TPageLink link;
      link.Address = a.value;
      links.push_back(std::move(link));
    } else if (a.name == "href" || a.name == "src" || a.name == "background" || a.name == "poster") {
      TPageLink link;
      link.Address = a.value;
      if (img && a.name == "src") {
        link.IsImage = true;
        link.HasSrcset = srcset;
        // Size is kept only when both parse: width="100%" height="auto" keeps neither, since
        // "auto" fails.
        if (width && height) {
          link.Width = width;
          link.Height = height;
        }
      }
      links.push_back(std::move(link));
    } else if (a.name == "srcset") {
      AddSrcset(a.value, links);
    }
  }
  // Links from srcset get the tag name here as well, since AddSrcset sets only the address.
  for (std::size_t i = first; i < links.size(); ++i) links[i].Tag = std::string(tag);
}

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

// Links are returned in page order, one per link-bearing attribute, repeats included.
std::vector<TPageLink> PageLinks(std::string_view page) {
  std::vector<TPageLink> links;
  const std::size_t n = page.size();
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t lt = page.find('<', pos);
    if (lt == std::string_view::npos) break;
    // A comment may hold ">", so it ends only at "-->"; an unclosed one ends the scan.
    if (page.substr(lt, 4) == "<!--") {
      const std::size_t end = page.find("-->", lt + 4);
      pos = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    std::size_t p = lt + 1;
    // Declarations, processing instructions and end tags carry no links and are skipped to their
    // first ">".
    if (p < n && (page[p] == '!' || page[p] == '?' || page[p] == '/')) {
      const std::size_t end = page.find('>', p);
      pos = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    const std::size_t nameStart = p;
    while (p < n && std::isalnum(static_cast<unsigned char>(page[p]))) ++p;
    // A "<" followed by no letter or digit, as in "a < b", is text; the scan resumes just after
    // it.
    if (p == nameStart) {
      pos = lt + 1;
      continue;
    }
    const std::string tag = LowerCase(page.substr(nameStart, p - nameStart));
    std::vector<TAttribute> attributes;
    pos = ReadAttributes(page, p, attributes);
    AddTagLinks(tag, attributes, links);
    // What a script or a style holds is not markup.
    if (tag == "script" || tag == "style") {
      // The search starts after the opening tag and is case-blind, so "</SCRIPT>" ends a script;
      // that end tag is then skipped as an end tag. A script's own src was already taken by
      // AddTagLinks above.
      const std::size_t end = FindNoCase(page, "</" + tag, pos);
      pos = end == std::string_view::npos ? n : end;
    }
  }
  return links;
}

namespace {

// Browsers drop control characters and blanks around an address and tabs
// and line breaks inside it before they read its scheme, so
// "\tjava&#10;script:" runs a script as well as "JavaScript:" does.
bool RunsScriptOrData(std::string_view address) {
  std::string scheme;
  std::size_t i = 0;
  while (i < address.size() && static_cast<unsigned char>(address[i]) <= 0x20) ++i;
  // Stopping at 16 characters bounds the work; no longer name can be one of the three schemes, so
  // such an address gives false.
  for (; i < address.size() && scheme.size() < 16; ++i) {
    const char c = address[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') break;
    // Any other character before ":" means there is no scheme, as in "./x:y" or "a b:c".
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    scheme += LowerChar(c);
  }
  return i < address.size() && address[i] == ':' &&
         (scheme == "javascript" || scheme == "vbscript" || scheme == "data");
}

}  // namespace

TResolvedLink ResolveLink(std::string_view address, std::string_view pageFolder) {
  // "data:," is the empty document: pages name it as their icon so that
  // browsers ask for no favicon.ico. It holds nothing to run.
  if (address == "data:,") return {TLinkTarget::Web, {}};
  // Checked before the trimming below, since RunsScriptOrData skips a wider set of leading
  // characters itself.
  if (RunsScriptOrData(address)) return {TLinkTarget::Script, {}};
  while (!address.empty() && IsHtmlSpace(address.front())) address.remove_prefix(1);
  while (!address.empty() && IsHtmlSpace(address.back())) address.remove_suffix(1);
  if (address.empty() || address.front() == '#') return {TLinkTarget::Web, {}};
  // A protocol-relative "//host/x" names another server.
  if (address.starts_with("//")) return {TLinkTarget::Web, {}};
  // A leading "/" or "\" starts from the top of the server or the disk, not from the gallery.
  if (address.front() == '/' || address.front() == '\\') return {TLinkTarget::Outside, {}};

  const std::size_t colon = address.find(':');
  const std::size_t firstStop = address.find_first_of("/?#");
  // A colon marks a scheme only before any "/", "?" or "#" and after a leading letter, so "a/b:c"
  // and "x?y:z" stay paths. With none of those three, firstStop is npos and any colon qualifies.
  if (colon != std::string_view::npos && colon < firstStop && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(address.front()))) {
    bool scheme = true;
    for (std::size_t i = 0; i < colon; ++i) scheme = scheme && IsSchemeChar(address[i]);
    if (scheme) {
      // "C:" is a drive, not a scheme; "file:" a disk of this computer.
      if (colon == 1 || LowerCase(address.substr(0, colon)) == "file")
        return {TLinkTarget::Outside, {}};
      return {TLinkTarget::Web, {}};
    }
  }

  // Query and fragment are cut before decoding, so an escaped "%3F" stays part of the name.
  std::string_view path = address.substr(0, address.find_first_of("?#"));
  // Decoding comes before splitting, so "%2E%2E%2F" folds like "../".
  const std::string decoded = URLDecode(path);
  std::vector<std::string> segments;
  // pageFolder is empty or ends in "/", so plain joining works: "sub/" + "../a.jpg" gives the
  // segments sub, .., a.jpg, which fold to "a.jpg".
  const std::string joined = std::string(pageFolder) + decoded;
  std::size_t start = 0;
  // The "<=" reads a final empty segment after a trailing "/"; the loop ends once start passes the
  // end.
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to pop climbs above the gallery folder, as "../x" does from a
      // page at the top.
      if (segments.empty()) return {TLinkTarget::Outside, {}};
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  TResolvedLink resolved{TLinkTarget::Inside, {}};
  for (std::size_t i = 0; i < segments.size(); ++i)
    resolved.Path += (i ? "/" : "") + segments[i];
  return resolved;
}

bool PageIsWhole(std::string_view page) {
  while (!page.empty() && (IsHtmlSpace(page.back()) || page.back() == '\0')) page.remove_suffix(1);
  constexpr std::string_view kEnd = "</html>";
  // The comparison ignores case, so a page ending in "</HTML>" is whole too.
  return page.size() >= kEnd.size() && LowerCase(page.substr(page.size() - kEnd.size())) == kEnd;
}

}  // namespace zelvora
