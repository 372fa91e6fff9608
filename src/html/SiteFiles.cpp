/*
 * Builds the text of sitemap.xml and of the Atom feed. Both writers take their lists by value,
 * then sort and trim them. Every address and title passes through XmlText, and titles pass through
 * OneLine first. Each writer catches any std::exception and returns empty text instead of
 * throwing.
 */
#include "html/SiteFiles.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "util/TextUtils.h"

namespace zelvora {

namespace {

// Text for an XML element or attribute: the five special characters
// escaped, and the control characters XML 1.0 forbids left out.
std::string XmlText(std::string_view text) {
  std::string out;
  // The text is made UTF-8 first. The cast lets bytes of multibyte characters (0x80 and up) pass.
  // Other bytes below 0x20 are dropped, except tab and LF; CR becomes a blank.
  for (char c : ToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
        else if (c == '\r') out += ' ';
    }
  }
  return out;
}

// A title on one line: each run of line breaks and tabs one blank.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    const bool breaks = c == '\r' || c == '\n' || c == '\t';
    // A break right after a blank adds nothing, so "A\r\n\tB" gives "A B". Leading breaks leave
    // one blank at the start.
    if (!breaks) line += c;
    else if (line.empty() || line.back() != ' ') line += ' ';
  }
  return line;
}

std::string Link(std::string_view rel, std::string_view type, const std::string& href) {
  return "<link rel=\"" + std::string(rel) + "\" type=\"" + std::string(type) + "\" href=\"" +
         XmlText(href) + "\"/>";
}

std::string Entry(const TFeedEntry& entry) {
  std::string text = "<entry>\n<title>" + XmlText(OneLine(entry.Title)) + "</title>\n<id>" +
                     XmlText(entry.URL) + "</id>\n<updated>" + AtomDate(entry.Date) +
                     "</updated>\n" + Link("alternate", "text/html", entry.URL) + "\n";
  if (entry.Album) text += "<category term=\"album\"/>\n";
  // The content is HTML inside XML, so it is escaped twice. A title "A&B" is "A&amp;B" in the alt
  // attribute and "A&amp;amp;B" in the feed, which a reader unescapes once back to the HTML.
  if (!entry.Image.empty())
    text += "<content type=\"html\">" +
            XmlText("<p><a href=\"" + XmlText(entry.URL) + "\"><img src=\"" +
                    XmlText(entry.Image) + "\" alt=\"" + XmlText(entry.Title) + "\"></a></p>") +
            "</content>\n";
  return text + "</entry>\n";
}

}  // namespace

std::string AtomDate(TDateTime localTime) {
  const std::time_t seconds = UnixTimeFromDate(localTime);
  std::tm utc{};
  char text[32] = {};
  // When the conversion or the formatting fails, the epoch stands in, so the element is never
  // empty.
  if (gmtime_r(&seconds, &utc) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    return "1970-01-01T00:00:00Z";
  return text;
}

std::string WriteSitemap(std::vector<std::string> pages) {
  try {
    // Sorting brings equal addresses together so that unique writes each once. They come out in
    // byte order, and the limit keeps the first kSitemapLimit of that order.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    const std::size_t count = std::min(pages.size(), kSitemapLimit);
    for (std::size_t i = 0; i < count; ++i) text += "<url><loc>" + XmlText(pages[i]) + "</loc></url>\n";
    return text + "</urlset>\n";
  } catch (const std::exception&) {
    return {};
  }
}

std::string WriteAtomFeed(const std::string& siteAddress, const std::string& title,
                          std::vector<TFeedEntry> entries) {
  try {
    // Undated or addressless entries go before sorting and cutting, so every one of the
    // kFeedEntryLimit kept has a date.
    std::erase_if(entries, [](const TFeedEntry& e) { return e.Date <= 0 || e.URL.empty(); });
    // Newest first; the address settles ties, so that the order never
    // depends on the order the run met them in.
    std::sort(entries.begin(), entries.end(), [](const TFeedEntry& a, const TFeedEntry& b) {
      return a.Date != b.Date ? a.Date > b.Date : a.URL < b.URL;
    });
    if (entries.size() > kFeedEntryLimit) entries.resize(kFeedEntryLimit);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
    text += "<title>" + XmlText(OneLine(title)) + "</title>\n";
    text += "<id>" + XmlText(siteAddress) + "</id>\n";
    // After sorting, the newest entry is the first; with no entries left, the epoch is written.
    text += "<updated>" + (entries.empty() ? std::string("1970-01-01T00:00:00Z")
                                            : AtomDate(entries.front().Date)) +
            "</updated>\n";
    text += "<author><name>" + XmlText(OneLine(title)) + "</name></author>\n";
    text += Link("self", "application/atom+xml", siteAddress + kFeedFileName) + "\n";
    text += Link("alternate", "text/html", siteAddress) + "\n";
    for (const TFeedEntry& entry : entries) text += Entry(entry);
    return text + "</feed>\n";
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zelvora
