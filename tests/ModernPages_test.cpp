#include "html/ModernPages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "support/PageTestList.h"
#include "texts/InterfaceTexts.h"

namespace zelvora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

int Count(const std::string& text, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

class ModernPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterfaceTexts();
    options.PageStyle = TPageStyle::Modern;
  }
  // count pictures, perPage on each page.
  void AddPictures(int count, int perPage) {
    for (int i = 1; i <= count; ++i)
      pictures.AddPicture("p" + std::to_string(i) + ".jpg", i, (i - 1) / perPage + 1);
    options.ThumbTableRowCount = 1;
    options.ThumbTableColumnCount = perPage;
  }
  std::string ThumbPage(int n, int pageCount) {
    int start = 0;
    for (int page = 1; page < n; ++page)
      WriteModernThumbPage(start, page, pageCount, pictures.List(), options, extras);
    return WriteModernThumbPage(start, n, pageCount, pictures.List(), options, extras);
  }
  TImageGalleryItem& Item(int index) { return *pictures.List().Items(index); }

  test::TPageTestList pictures;
  TGallerySet options;
  TPictureExtrasTable extras;
};

TEST_F(ModernPagesTest, ThumbnailPageIsHtml5WithViewportAndTheGalleryFiles) {
  AddPictures(1, 4);
  const std::string page = ThumbPage(1, 1);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"));
  EXPECT_THAT(
      page, HasSubstr("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
  EXPECT_THAT(page, HasSubstr("<link rel=\"stylesheet\" href=\"zelvora.css\">"));
  EXPECT_THAT(page, HasSubstr("<script src=\"zelvora.js\" defer></script>"));
  EXPECT_THAT(page, Not(HasSubstr("<table")));
  EXPECT_THAT(page, Not(HasSubstr("<font")));
  EXPECT_THAT(page, HasSubstr("<main>"));
}

// Every thumbnail carries its size, a text, a 2x source when one was made,
// and only the first rows load at once.
TEST_F(ModernPagesTest, ThumbnailsHaveSizeAltDensitiesAndLazyLoadingPastTheFirstRows) {
  AddPictures(14, 20);
  Item(0).Comment = "At the \"lake\"\r\nin May";
  extras.resize(2);
  extras[1].HasThumb2x = true;
  const std::string page = ThumbPage(1, 1);
  EXPECT_EQ(Count(page, "<img "), 14);
  EXPECT_EQ(Count(page, "<img [^>]*width=\"108\" height=\"83\""), 14);
  EXPECT_EQ(Count(page, "loading=\"lazy\""), 2);
  EXPECT_THAT(page, HasSubstr("alt=\"At the &#34;lake&#34; in May\""));
  EXPECT_THAT(page, HasSubstr("alt=\"p2.jpg\""));
  EXPECT_THAT(page,
              HasSubstr("srcset=\"thumbnails/p2_thumb.jpg 1x, thumbnails/2x/p2_thumb.jpg 2x\""));
  EXPECT_EQ(Count(page, "srcset="), 1);
  // Flex basis and growth from the aspect ratio at the 100-pixel row height.
  EXPECT_EQ(Count(page, "<li style=\"flex:130 1 130px\">"), 14);
}

TEST_F(ModernPagesTest, NavigationIsPlainLinksAndLeavesOutWhatLeadsNowhere) {
  AddPictures(3, 1);
  options.Navig_HomeURL = "http://example.com/";
  const std::string first = ThumbPage(1, 3);
  EXPECT_THAT(first, HasSubstr("<li class=\"home\"><a href=\"http://example.com/\">Home</a></li>"));
  EXPECT_THAT(first, Not(HasSubstr("rel=\"prev\"")));
  EXPECT_THAT(first, HasSubstr("<a rel=\"next\" href=\"page2.html\">"));
  EXPECT_THAT(first, HasSubstr("<a href=\"page1.html\" aria-current=\"page\">1</a>"));
  const std::string middle = ThumbPage(2, 3);
  EXPECT_THAT(middle, HasSubstr("<link rel=\"prev\" href=\"page1.html\">"));
  EXPECT_THAT(middle, HasSubstr("<link rel=\"next\" href=\"page3.html\">"));
  // Two bars, two names: landmarks must tell apart.
  EXPECT_THAT(middle, HasSubstr("<nav aria-label=\"Pages\">"));
  EXPECT_THAT(middle, HasSubstr("<nav aria-label=\"Pages (2)\">"));
  options.Navig_PageTop = options.Navig_PageBottom = false;
  EXPECT_THAT(ThumbPage(2, 3), Not(HasSubstr("<nav")));
}

TEST_F(ModernPagesTest, LargePictureOffersItsDisplayCopyAndTheFullSizeBehindALink) {
  AddPictures(3, 4);
  Item(1).ImageWidth = 4000;
  Item(1).ImageHeight = 3000;
  extras.resize(3);
  extras[1] = {true, 2048, 1536, "2024-05-17 14:03", "Canon <EOS>"};
  const std::string page = WriteModernImagePage(1, pictures.List(), options, extras);
  EXPECT_THAT(page, HasSubstr("<img src=\"images/display/image2.jpg\" "
                              "srcset=\"images/display/image2.jpg 2048w, images/p2.jpg 4000w\" "
                              "sizes=\"(max-aspect-ratio: 4000/3000) 100vw, 113vh\" "
                              "width=\"4000\" height=\"3000\" alt=\"p2.jpg\">"));
  EXPECT_THAT(page, HasSubstr("<a href=\"images/p2.jpg\">Show full-size image</a>"));
  EXPECT_THAT(page, HasSubstr("<span>taken: 2024-05-17 14:03</span>"));
  EXPECT_THAT(page, HasSubstr("<span>camera: Canon &#60;EOS&#62;</span>"));
  EXPECT_THAT(page, HasSubstr("<a class=\"up\" href=\"page1.html\">"));
  EXPECT_THAT(page, HasSubstr("<a rel=\"prev\" href=\"image1.html\">"));
  EXPECT_THAT(page,
              HasSubstr("<link rel=\"next\" href=\"image3.html\" data-src=\"images/p3.jpg\">"));

  // A picture no larger than screens need is shown as it is.
  const std::string small = WriteModernImagePage(0, pictures.List(), options, extras);
  EXPECT_THAT(small, HasSubstr("<img src=\"images/p1.jpg\" width=\"640\" height=\"480\""));
  EXPECT_THAT(small, Not(HasSubstr(" srcset=")));
  EXPECT_THAT(small, Not(HasSubstr("Show full-size image")));
  EXPECT_THAT(small,
              HasSubstr("data-srcset=\"images/display/image2.jpg 2048w, images/p2.jpg 4000w\""));
}

TEST_F(ModernPagesTest, PageIndexIsAListOfPageLinksEvenWhenFramesAreAskedFor) {
  AddPictures(2, 1);
  options.Framed_ThumbTablePage = true;
  const std::string index = WriteModernPageIndex(pictures.List(), options);
  EXPECT_THAT(index, HasSubstr("<li><a href=\"page1.html\">Page 1</a></li>\r\n"
                               "<li><a href=\"page2.html\">Page 2</a></li>"));
  EXPECT_THAT(index, Not(HasSubstr("frame")));
}

// The user's choices go into a style block: chosen colours only, and
// nothing that could close the block.
TEST_F(ModernPagesTest, UserColoursFontAndBackgroundGoIntoTheStyleBlockSafely) {
  AddPictures(1, 4);
  options.HTMLPage_BGColor = MakeColor(0x10, 0x20, 0x30);
  options.HTMLPage_LinkColor = WithDefaultMark(MakeColor(0, 0, 0xFF));
  options.HTMLPage_Font = "Georgia</style><script>x()</script>";
  options.HTMLPage_Background = "thumbnails/back \"1\".jpg";
  const std::string page = ThumbPage(1, 1);
  EXPECT_THAT(page, HasSubstr("--bg:#102030;"));
  EXPECT_THAT(page, Not(HasSubstr("--link:")));
  EXPECT_THAT(page, HasSubstr("--font:Georgiastylescriptxscript;"));
  EXPECT_THAT(page, HasSubstr("body{background-image:url(\"thumbnails/back%20%221%22.jpg\")}"));
  EXPECT_EQ(Count(page, "<script"), 1);
}

TEST_F(ModernPagesTest, ExtraFilesHaveSimpleNamesInsideTheGallery) {
  AddPictures(1, 4);
  EXPECT_EQ(Thumb2xURL(Item(0), options), "thumbnails/2x/p1_thumb.jpg");
  EXPECT_EQ(DisplayCopyURL(Item(0), options), "images/display/image1.jpg");
  options.KeepLocationOfImages = true;
  EXPECT_EQ(DisplayCopyURL(Item(0), options), "thumbnails/display/image1.jpg");
  EXPECT_FALSE(NeedsDisplayCopy(2048, 1536));
  EXPECT_TRUE(NeedsDisplayCopy(1536, 2049));
}

}  // namespace
}  // namespace zelvora
