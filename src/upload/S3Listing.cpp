/*
 * Reads S3 XML answers with a small tag scanner. WalkXml keeps a stack of open element names and
 * reports start tags, end tags and the text of leaf elements to the callbacks in a TXmlVisitor.
 * ParseS3Listing and ParseS3Error fill their results from those callbacks, choosing by element
 * name and parent name. Namespace prefixes are dropped, so "s3:Key" and "Key" match alike.
 */
#include "upload/S3Listing.h"

#include <cctype>
#include <functional>

#include "util/TextUtils.h"

namespace zelvora {

namespace {

// Deeper nesting than this has nothing an S3 answer holds: not followed.
constexpr std::size_t kMaxDepth = 16;

// "s3:Key" and "Key" alike.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  // The name after the first colon; a name with no colon is returned whole.
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// Walks the elements: opened(name, parent) at each start tag, text(name,
// parent, text) for each element that holds text only, closed(name) at
// each end tag that matches an open element.
struct TXmlVisitor {
  std::function<void(std::string_view name)> Opened, Closed;
  std::function<void(std::string_view name, std::string_view parent, std::string text)> Text;
};

void WalkXml(std::string_view xml, const TXmlVisitor& visit) {
  std::vector<std::string_view> open;
  // npos means no text is to be reported for the element now closing.
  std::size_t textStart = std::string_view::npos;  // after the last start tag, while no child came
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
    const std::size_t close = xml.find('>', at);
    if (close == std::string_view::npos) break;
    std::string_view tag = xml.substr(at + 1, close - at - 1);
    const std::size_t tagStart = at;
    at = close + 1;
    // Declarations, comments and doctypes ("<?", "<!") are skipped as tags.
    if (tag.empty() || tag[0] == '?' || tag[0] == '!') continue;
    const bool closing = tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    // A self-closing element such as "<Key/>" gives no text, and it clears textStart so its
    // parent's text is not reported either.
    const bool empty = !closing && tag.back() == '/';
    const std::string_view name = LocalName(tag.substr(0, tag.find_first_of(" \t\r\n/")));
    if (!closing) {
      if (empty) {
        textStart = std::string_view::npos;
        continue;
      }
      // Past kMaxDepth a start tag is not pushed, so its end tag can close only an outer open
      // element of the same name, if one exists.
      if (open.size() >= kMaxDepth) continue;
      if (visit.Opened) visit.Opened(name);
      open.push_back(name);
      textStart = at;
      continue;
    }
    std::size_t match = open.size();
    while (match > 0 && open[match - 1] != name) --match;
    if (match == 0) continue;  // closes nothing that is open
    // Text is reported only when the innermost element closes with no child or empty element since
    // its start tag.
    if (match == open.size() && textStart != std::string_view::npos && visit.Text) {
      const std::string_view parent = open.size() >= 2 ? open[open.size() - 2] : std::string_view();
      // The text is unescaped, then trimmed, and carries the name of the element's parent ("" at
      // the top level).
      visit.Text(name, parent, Trimmed(XmlUnescape(xml.substr(textStart, tagStart - textStart))));
    }
    while (open.size() >= match) {
      if (visit.Closed) visit.Closed(open.back());
      open.pop_back();
    }
    textStart = std::string_view::npos;
  }
}

std::int64_t SizeOf(const std::string& text) {
  // Accepts digits only, at most 18 of them so stoll cannot overflow. "", "12a" and a 19-digit
  // size all give -1.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

}  // namespace

TS3ListingPage ParseS3Listing(std::string_view xml) {
  TS3ListingPage page;
  TS3Object object;
  TXmlVisitor visit;
  visit.Opened = [&](std::string_view name) {
    // The object is reset at each Contents start and end, so fields never carry over from one
    // Contents into the next.
    if (name == "Contents") object = {};
  };
  visit.Closed = [&](std::string_view name) {
    // A Contents element without a Key is dropped.
    if (name == "Contents" && !object.Key.empty()) page.Objects.push_back(std::move(object));
    if (name == "Contents") object = {};
  };
  visit.Text = [&](std::string_view name, std::string_view parent, std::string text) {
    if (parent == "Contents") {
      if (name == "Key") object.Key = std::move(text);
      if (name == "Size") object.Size = SizeOf(text);
    } else if (parent == "ListBucketResult") {
      // Only the exact text "true" marks a page as truncated.
      if (name == "IsTruncated") page.Truncated = text == "true";
      if (name == "NextContinuationToken") page.NextToken = std::move(text);
    }
  };
  WalkXml(xml, visit);
  return page;
}

TS3Error ParseS3Error(std::string_view xml) {
  TS3Error error;
  TXmlVisitor visit;
  visit.Text = [&](std::string_view name, std::string_view parent, std::string text) {
    if (parent != "Error") return;
    if (name == "Code") error.Code = std::move(text);
    if (name == "Message") error.Message = std::move(text);
    if (name == "Region") error.Region = std::move(text);
    if (name == "Endpoint") error.Endpoint = std::move(text);
  };
  WalkXml(xml, visit);
  return error;
}

}  // namespace zelvora
