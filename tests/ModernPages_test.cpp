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
  EXPECT_EQ(Count(page, "fetchpriority=\"high\""), 3);
  EXPECT_THAT(page, HasSubstr("alt=\"At the &#34;lake&#34; in May\""));
  EXPECT_THAT(page, HasSubstr("alt=\"p2.jpg\""));
  EXPECT_THAT(page,
              HasSubstr("srcset=\"thumbnails/p2_thumb.jpg 1x, thumbnails/2x/p2_thumb.jpg 2x\""));
  EXPECT_EQ(Count(page, "srcset="), 1);
  // The stylesheet lays rows out from the aspect ratio.
  EXPECT_EQ(Count(page, "<li id=\"p-image[0-9]+\" style=\"--r:1.3012;flex-grow:130\">"), 14);
}

// Row thumbnails: width descriptors of every height made, and sizes that
// ask for a little more than the row height on phones and wider screens.
TEST_F(ModernPagesTest, RowThumbnailsOfferEveryHeightWithSizesForTheRow) {
  AddPictures(2, 4);
  Item(0).ImageWidth = 4000, Item(0).ImageHeight = 3000;
  Item(1).ImageWidth = 300, Item(1).ImageHeight = 200;
  extras.resize(2);
  extras[0].RowThumbHeights = RowThumbHeightsFor(4000, 3000);
  extras[0].PageStem = "beach";
  extras[1].RowThumbHeights = RowThumbHeightsFor(300, 200);
  const std::string page = ThumbPage(1, 1);
  EXPECT_THAT(page, HasSubstr(
      "<li id=\"p-beach\" style=\"--r:1.3333;flex-grow:133\"><a href=\"beach.html\">"
      "<img src=\"thumbnails/h180/p1_thumb.jpg\" srcset=\"thumbnails/h180/p1_thumb.jpg 240w, "
      "thumbnails/h360/p1_thumb.jpg 480w, thumbnails/h540/p1_thumb.jpg 720w\" "
      "sizes=\"(max-width: 599px) 239px, 360px\" width=\"240\" height=\"180\""));
  // A small picture is never enlarged: its own height closes the list.
  EXPECT_THAT(page, HasSubstr("srcset=\"thumbnails/h180/p2_thumb.jpg 270w, "
                              "thumbnails/h200/p2_thumb.jpg 300w\""));
  // A wide picture asks for no more than the window where that is less.
  EXPECT_EQ(RowSizes(2, false), "(max-width: 359px) 100vw, (max-width: 599px) 359px, 540px");
  EXPECT_EQ(RowSizes(4, true), "auto, (max-width: 599px) 100vw, (max-width: 1080px) 100vw, 1080px");
}

TEST_F(ModernPagesTest, CopySizesLeaveOutWhatTheOriginalDoesAsWell) {
  EXPECT_EQ(RowThumbHeightsFor(4000, 3000), (std::vector<int>{180, 360, 540}));
  EXPECT_EQ(RowThumbHeightsFor(400, 180), (std::vector<int>{180}));
  EXPECT_EQ(RowThumbHeightsFor(120, 90), (std::vector<int>{90}));
  EXPECT_TRUE(RowThumbHeightsFor(0, 90).empty());
  // 3840 is too near 4000 to be worth a copy; a panorama gets all five.
  EXPECT_EQ(DisplaySizesFor(2000, 2220).back(), (TCopySize{1280, 1421}));
  const std::vector<TCopySize> photo = DisplaySizesFor(4000, 3000);
  ASSERT_EQ(photo.size(), 4u);
  EXPECT_EQ(photo.front(), (TCopySize{640, 480}));
  EXPECT_EQ(photo.back(), (TCopySize{2560, 1920}));
  EXPECT_EQ(DisplaySizesFor(6000, 1500).back(), (TCopySize{3840, 960}));
  // By width, which is what browsers choose by.
  EXPECT_EQ(DisplaySizesFor(3000, 4000)[1], (TCopySize{1280, 1707}));
  EXPECT_TRUE(DisplaySizesFor(700, 500).empty());
}

TEST_F(ModernPagesTest, NavigationIsPlainLinksAndLeavesOutWhatLeadsNowhere) {
  AddPictures(3, 1);
  options.Navig_HomeURL = "http://example.com/";
  const std::string first = ThumbPage(1, 3);
  EXPECT_THAT(first, HasSubstr("<li class=\"home\"><a href=\"http://example.com/\">Home</a></li>"));
  EXPECT_THAT(first, Not(HasSubstr("rel=\"prev\"")));
  EXPECT_THAT(first, HasSubstr("<a rel=\"next\" href=\"page2.html\">"));
  // The start page is the first thumbnail page; the page index is a link away.
  EXPECT_THAT(first, HasSubstr("<a href=\"index.html\" aria-current=\"page\">1</a>"));
  EXPECT_THAT(first, HasSubstr("<a href=\"pageindex.html\">All pages</a>"));
  const std::string middle = ThumbPage(2, 3);
  EXPECT_THAT(middle, HasSubstr("<link rel=\"prev\" href=\"index.html\">"));
  EXPECT_THAT(middle, HasSubstr("<link rel=\"next\" href=\"page3.html\">"));
  // Two bars, two names: landmarks must tell apart.
  EXPECT_THAT(middle, HasSubstr("<nav aria-label=\"Pages\">"));
  EXPECT_THAT(middle, HasSubstr("<nav aria-label=\"Pages (2)\">"));
  options.Navig_PageTop = options.Navig_PageBottom = false;
  EXPECT_THAT(ThumbPage(2, 3), Not(HasSubstr("<nav")));
}

TEST_F(ModernPagesTest, LargePictureOffersItsDisplayCopiesAndTheFullSizeBehindALink) {
  AddPictures(3, 4);
  Item(1).ImageWidth = 4000;
  Item(1).ImageHeight = 3000;
  extras.resize(3);
  for (int i = 0; i < 3; ++i) extras[i].PageStem = "stem" + std::to_string(i + 1);
  extras[1].Displays = {{640, 480}, {1280, 960}};
  extras[1].Taken = "2024-05-17 14:03";
  extras[1].Camera = "Canon <EOS>";
  extras[1].Exposure = "1/250 s f/8";
  const std::string page = WriteModernImagePage(1, pictures.List(), options, extras);
  EXPECT_THAT(page, HasSubstr("<img src=\"images/display/1280/stem2.jpg\" "
                              "srcset=\"images/display/640/stem2.jpg 640w, "
                              "images/display/1280/stem2.jpg 1280w, images/p2.jpg 4000w\" "
                              "sizes=\"(max-aspect-ratio: 4000/3000) 100vw, 133vh\" "
                              "width=\"4000\" height=\"3000\" alt=\"p2.jpg\" "
                              "style=\"--w:4000px;--r:1.3333\" data-full=\"images/p2.jpg\""));
  EXPECT_THAT(page, HasSubstr("<p class=\"facts\">2024-05-17 14:03 &#183; Canon &#60;EOS&#62; "
                              "&#183; 1/250 s f/8 &#183; <a href=\"images/p2.jpg\">"
                              "Show full-size image</a></p>"));
  // Back to the thumbnail on its page; neighbours by their names.
  EXPECT_THAT(page, HasSubstr("<a class=\"up\" href=\"index.html#p-stem2\">"));
  EXPECT_THAT(page, HasSubstr("<a rel=\"prev\" href=\"stem1.html\">"));
  EXPECT_THAT(page,
              HasSubstr("<link rel=\"next\" href=\"stem3.html\" data-src=\"images/p3.jpg\">"));
  // A shared link's picture needs an address the gallery does not know.
  EXPECT_THAT(page, Not(HasSubstr("og:image")));
  EXPECT_THAT(page, Not(HasSubstr("canonical")));

  // A picture no larger than screens need is shown as it is.
  const std::string small = WriteModernImagePage(0, pictures.List(), options, extras);
  EXPECT_THAT(small, HasSubstr("<img src=\"images/p1.jpg\" width=\"640\" height=\"480\""));
  EXPECT_THAT(small, Not(HasSubstr(" srcset=")));
  EXPECT_THAT(small, Not(HasSubstr("Show full-size image")));
}

// The comment first, the photo's own words after it unless they repeat it;
// the title and alt text from the first that says something.
TEST_F(ModernPagesTest, PictureWordsComeFromTheCommentAndThePhotoItself) {
  AddPictures(2, 4);
  extras.resize(2);
  extras[0].Title = "Harbour <dawn>";
  extras[0].Description = "Boats\nat rest";
  Item(1).Comment = "Harbour <dawn>";
  extras[1].Title = "Harbour <dawn>";
  const std::string first = WriteModernImagePage(0, pictures.List(), options, extras);
  EXPECT_THAT(first, HasSubstr("<title>Harbour &#60;dawn&#62;</title>"));
  EXPECT_THAT(first, HasSubstr("alt=\"Harbour &#60;dawn&#62;\""));
  EXPECT_THAT(first, HasSubstr("<figcaption><p>Harbour &#60;dawn&#62;</p><p>Boats<br>at rest</p>"));
  EXPECT_THAT(first, HasSubstr("<meta name=\"description\" content=\"Boats at rest\">"));
  const std::string second = WriteModernImagePage(1, pictures.List(), options, extras);
  EXPECT_EQ(Count(second, "<p>Harbour &#60;dawn&#62;</p>"), 1);
}

// A video's page says what a picture's page says around it: the same
// title, neighbours and words for shared links, the description taken
// before the title.
TEST_F(ModernPagesTest, VideoPageHasThePictureWords) {
  pictures.List().TakesVideos = true;
  AddPictures(1, 4);
  pictures.AddPicture("clip.mp4", 2, 1);
  pictures.AddPicture("p3.jpg", 3, 1);
  pictures.AddPicture("p4.jpg", 4, 1);
  extras.resize(4);
  for (const int i : {1, 2}) {
    extras[i].Title = "Harbour";
    extras[i].Description = "Boats at rest";
  }
  for (const int i : {1, 2}) {
    const std::string page = WriteModernImagePage(i, pictures.List(), options, extras);
    EXPECT_THAT(page, HasSubstr("<title>Harbour</title>")) << i;
    EXPECT_THAT(page, HasSubstr("<meta name=\"description\" content=\"Boats at rest\">")) << i;
    EXPECT_THAT(page, HasSubstr("<meta property=\"og:title\" content=\"Harbour\">")) << i;
    EXPECT_EQ(Count(page, "rel=\"prev\""), 2) << i;  // the bar and the head
    EXPECT_EQ(Count(page, "rel=\"next\""), 2) << i;
  }
}

TEST_F(ModernPagesTest, PageStemsAreThePicturesOwnNamesMadeUnique) {
  pictures.AddPicture("a/Beach.jpg", 1, 1);
  pictures.AddPicture("b/beach.png", 2, 1);
  pictures.AddPicture("b/index.jpg", 3, 1);
  pictures.AddPicture("b/image4.jpg", 4, 1);
  const std::vector<std::string> stems = ModernPageStems(pictures.List());
  EXPECT_EQ(stems, (std::vector<std::string>{"beach", "beach-2", "index-2", "image4-2"}));
}

TEST_F(ModernPagesTest, PageIndexIsAListOfPageLinksEvenWhenFramesAreAskedFor) {
  AddPictures(2, 1);
  options.Framed_ThumbTablePage = true;
  const std::string index = WriteModernPageIndex(pictures.List(), options);
  EXPECT_THAT(index, HasSubstr("<li><a href=\"index.html\">Page 1</a></li>\r\n"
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

// With the gallery's address each page names its own and a picture of at
// least 1200 pixels where there is one, as absolute addresses: a shared
// link's preview takes no other. An album's pages lie in its folder.
TEST_F(ModernPagesTest, SiteAddressGivesEveryPageItsAddressAndItsPicture) {
  AddPictures(3, 2);
  Item(1).ImageWidth = 4000;
  Item(1).ImageHeight = 3000;
  extras.resize(3);
  for (int i = 0; i < 3; ++i) extras[i].PageStem = "stem" + std::to_string(i + 1);
  extras[1].Displays = {{640, 480}, {1280, 960}, {1920, 1440}};
  options.SiteAddress = "https://example.org/g/";
  const auto expectTags = [](const std::string& page, const std::string& url,
                             const std::string& image) {
    EXPECT_THAT(page, HasSubstr("<link rel=\"canonical\" href=\"" + url + "\">"));
    EXPECT_THAT(page, HasSubstr("<meta property=\"og:url\" content=\"" + url + "\">"));
    EXPECT_THAT(page, HasSubstr("<meta property=\"og:image\" content=\"" + image + "\">"));
    EXPECT_THAT(page, HasSubstr("<meta name=\"twitter:card\" content=\"summary_large_image\">"));
  };
  expectTags(WriteModernImagePage(1, pictures.List(), options, extras),
             "https://example.org/g/stem2.html", "https://example.org/g/images/display/1280/stem2.jpg");
  // A picture smaller than that is shared as it is.
  expectTags(WriteModernImagePage(0, pictures.List(), options, extras),
             "https://example.org/g/stem1.html", "https://example.org/g/images/p1.jpg");
  // A thumbnail page shares its first picture; the first page is the folder.
  expectTags(ThumbPage(1, 2), "https://example.org/g/", "https://example.org/g/images/p1.jpg");
  expectTags(ThumbPage(2, 2), "https://example.org/g/page2.html",
             "https://example.org/g/images/p3.jpg");
  options.SiteFolder = "2024/Snow & Ice/";
  expectTags(WriteModernImagePage(0, pictures.List(), options, extras),
             "https://example.org/g/2024/Snow%20%26%20Ice/stem1.html",
             "https://example.org/g/2024/Snow%20%26%20Ice/images/p1.jpg");

  // Addresses never leave the site, nor take what is no relative URL.
  const struct {
    const char* folder;
    const char* url;
    const char* address;
  } cases[] = {
      {"", "images/a.jpg", "https://example.org/g/images/a.jpg"},
      {"a/b/", "../x%20y.jpg", "https://example.org/g/a/x%20y.jpg"},
      {"a/", "./c:d.jpg", "https://example.org/g/a/c:d.jpg"},
      {"a/", "../../x.jpg", ""},
      {"", "x/../../y.jpg", ""},
      {"", "/x.jpg", ""},
      {"", "file:///x.jpg", ""},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SiteURL(options, c.folder, c.url), c.address) << c.folder << c.url;
  options.SiteAddress.clear();
  EXPECT_EQ(SiteURL(options, "", "images/a.jpg"), "");
}

TEST_F(ModernPagesTest, ExtraFilesHaveSimpleNamesInsideTheGallery) {
  AddPictures(1, 4);
  EXPECT_EQ(Thumb2xURL(Item(0), options), "thumbnails/2x/p1_thumb.jpg");
  EXPECT_EQ(DisplayCopyURL(Item(0), options), "images/display/image1.jpg");
  EXPECT_EQ(DisplayCopyURL(Item(0), options, "beach", 1280), "images/display/1280/beach.jpg");
  EXPECT_EQ(RowThumbURL(Item(0), options, 360), "thumbnails/h360/p1_thumb.jpg");
  options.KeepLocationOfImages = true;
  EXPECT_EQ(DisplayCopyURL(Item(0), options), "thumbnails/display/image1.jpg");
  EXPECT_FALSE(NeedsDisplayCopy(2048, 1536));
  EXPECT_TRUE(NeedsDisplayCopy(1536, 2049));
}

}  // namespace
}  // namespace zelvora
