/*
 * Tests two page readers. ResolveLink sorts an address, seen from a page in a given folder, into a
 * web link, a script, a place outside the gallery, or a gallery file together with its decoded
 * path. PageLinks lists every address a page's markup carries, with image sizes and handler or
 * base flags. The second test feeds each found address back into ResolveLink, so the two must
 * agree on where a page leads. PageIsWhole tells a complete page from one cut off.
 */
#include "publish/PageLinks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelvora {
namespace {

TEST(PageLinksTest, AddressesLeadToTheWebOutsideOrToAGalleryFile) {
  // Each row gives an address, the folder of the page that holds it, the expected target and, only
  // for Inside, the gallery path it names.
  const struct {
    const char* address;
    const char* pageFolder;
    TLinkTarget target;
    const char* path;
  } cases[] = {
      {"http://www.example.com/", "", TLinkTarget::Web, ""},
      {"HTTPS://example.com/a.jpg", "", TLinkTarget::Web, ""},
      {"mailto:someone@example.com", "", TLinkTarget::Web, ""},
      {"//cdn.example.com/x.js", "", TLinkTarget::Web, ""},
      {"#top", "", TLinkTarget::Web, ""},
      {"", "", TLinkTarget::Web, ""},
      {"../", "", TLinkTarget::Outside, ""},
      {"../photos/a.jpg", "", TLinkTarget::Outside, ""},
      {"sub/../../a.jpg", "", TLinkTarget::Outside, ""},
      {"/home/me/a.jpg", "", TLinkTarget::Outside, ""},
      {"file:///home/me/a.jpg", "", TLinkTarget::Outside, ""},
      {"C:/Photos/a.jpg", "", TLinkTarget::Outside, ""},
      {"images/my%20photo.jpg?v=2#x", "", TLinkTarget::Inside, "images/my photo.jpg"},
      {"./12:30.jpg", "", TLinkTarget::Inside, "12:30.jpg"},
      {"../thumbnails/a.jpg", "pages/", TLinkTarget::Inside, "thumbnails/a.jpg"},
      // Scripts and data, however a browser would still run or show them.
      {"javascript:alert(1)", "", TLinkTarget::Script, ""},
      {" \x01JavaScript:alert(1)", "", TLinkTarget::Script, ""},
      {"java\tscr\nipt:alert(1)", "", TLinkTarget::Script, ""},
      {"VBScript:msgbox", "", TLinkTarget::Script, ""},
      {"data:text/html,<b>x</b>", "", TLinkTarget::Script, ""},
      {"java script:x", "", TLinkTarget::Inside, "java script:x"},
      {"images/javascript:x.jpg", "", TLinkTarget::Inside, "images/javascript:x.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Inside paths lose percent escapes, query, fragment and a leading "./", and "../" is undone
    // against the page folder: "pages/" with "../thumbnails/a.jpg" gives "thumbnails/a.jpg". A
    // script scheme is found in any letter case, after leading spaces or control characters and
    // across tabs and newlines. It is not found across a space or after a slash.
    const TResolvedLink link = ResolveLink(c.address, c.pageFolder);
    EXPECT_EQ(link.Target, c.target);
    EXPECT_EQ(link.Path, c.path);
  }
}

TEST(PageLinksTest, ReadsEveryLinkOfTheTagsAndTheSizesOfImages) {
  const std::string page =
      "<HTML><BODY BACKGROUND=\"thumbnails/bg.jpg\">\r\n"
      "<!-- <img src=\"commented.jpg\"> -->\r\n"
      "<a href='image1.html?a=1&amp;b=2'><img border=0 SRC=thumbnails/a.jpg width=\"84\" "
      "height=\"63\"></a>\r\n"
      "<img srcset=\"t/a.jpg 1x, t/a@2x.jpg 2x\" src=\"t/a.jpg\" alt=\"a > b\">\r\n"
      "<script src=\"app.js\">if (a<b) document.write('<img src=\"x.jpg\">')</script>\r\n"
      "<frame src=\"page1.html\"></BODY></HTML>\r\n";
  // Addresses come in page order. &amp; is decoded and the commented-out image is skipped. Each
  // srcset candidate is listed before the src of the same tag. The quoted ">" in alt does not end
  // its tag. The script's src is read, but its body is not searched for tags.
  const std::vector<TPageLink> links = PageLinks(page);
  std::vector<std::string> addresses;
  for (const TPageLink& link : links) addresses.push_back(link.Address);
  EXPECT_EQ(addresses, (std::vector<std::string>{"thumbnails/bg.jpg", "image1.html?a=1&b=2",
                                                 "thumbnails/a.jpg", "t/a.jpg", "t/a@2x.jpg",
                                                 "t/a.jpg", "app.js", "page1.html"}));
  ASSERT_EQ(links.size(), 8u);
  // Index 2 is the first img's src, whose tag carries width and height; index 5 is the src after
  // the srcset, whose tag has no size, so Width stays empty.
  EXPECT_TRUE(links[2].IsImage);
  EXPECT_EQ(links[2].Width, 84);
  EXPECT_EQ(links[2].Height, 63);
  EXPECT_TRUE(links[5].IsImage);
  EXPECT_FALSE(links[5].Width.has_value());
}

// What a hostile page may hide beyond href and src: each is read as a
// link, and leads where a browser would take it.
TEST(PageLinksTest, FormsObjectsRefreshesStylesHandlersAndBase) {
  const struct {
    const char* markup;
    const char* address;
    TLinkTarget target;
    // Defaults let most rows leave out handler and base.
    bool handler = false, base = false;
  } cases[] = {
      {"<meta http-equiv=Refresh content=\"0;url=javascript:alert(1)\">", "javascript:alert(1)",
       TLinkTarget::Script},
      {"<meta http-equiv='refresh' content='5; URL = \"../away.html\"'>", "../away.html",
       TLinkTarget::Outside},
      {"<form action=javascript:alert(1)><input></form>", "javascript:alert(1)",
       TLinkTarget::Script},
      {"<button formaction='/etc/x'>", "/etc/x", TLinkTarget::Outside},
      {"<object data=\"data:text/html,x\"></object>", "data:text/html,x", TLinkTarget::Script},
      {"<style>body{background:URL( '../../x.jpg' )}</style>", "../../x.jpg",
       TLinkTarget::Outside},
      {"<div style=\"background-image:url(thumbnails/bg.jpg)\">", "thumbnails/bg.jpg",
       TLinkTarget::Inside},
      {"<img src=a.jpg onerror=\"alert(1)\">", "onerror=alert(1)", TLinkTarget::Web, true},
      {"<base href=\"https://elsewhere.example/\">", "https://elsewhere.example/",
       TLinkTarget::Web, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    const std::vector<TPageLink> links = PageLinks(c.markup);
    const auto it = std::find_if(links.begin(), links.end(),
                                 [&](const TPageLink& l) { return l.Address == c.address; });
    ASSERT_NE(it, links.end());
    EXPECT_EQ(it->Handler, c.handler);
    EXPECT_EQ(it->Base, c.base);
    // A handler's address is its attribute name and value joined, not a place, so only real
    // addresses are resolved.
    if (!c.handler) EXPECT_EQ(ResolveLink(it->Address, "").Target, c.target);
  }
}

TEST(PageLinksTest, WholePages) {
  EXPECT_TRUE(PageIsWhole("<html></HTML>\r\n"));
  EXPECT_FALSE(PageIsWhole("<html><body><a href=\"page"));
}

}  // namespace
}  // namespace zelvora
