#include "publish/PageLinks.h"

#include <gtest/gtest.h>

namespace zelvora {
namespace {

TEST(PageLinksTest, AddressesLeadToTheWebOutsideOrToAGalleryFile) {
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
  const std::vector<TPageLink> links = PageLinks(page);
  std::vector<std::string> addresses;
  for (const TPageLink& link : links) addresses.push_back(link.Address);
  EXPECT_EQ(addresses, (std::vector<std::string>{"thumbnails/bg.jpg", "image1.html?a=1&b=2",
                                                 "thumbnails/a.jpg", "t/a.jpg", "t/a@2x.jpg",
                                                 "t/a.jpg", "app.js", "page1.html"}));
  ASSERT_EQ(links.size(), 8u);
  EXPECT_TRUE(links[2].IsImage);
  EXPECT_EQ(links[2].Width, 84);
  EXPECT_EQ(links[2].Height, 63);
  EXPECT_TRUE(links[5].IsImage);
  EXPECT_FALSE(links[5].Width.has_value());
}

TEST(PageLinksTest, WholePages) {
  EXPECT_TRUE(PageIsWhole("<html></HTML>\r\n"));
  EXPECT_FALSE(PageIsWhole("<html><body><a href=\"page"));
}

}  // namespace
}  // namespace zelvora
