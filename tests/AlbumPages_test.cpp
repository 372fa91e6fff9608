/*
 * Tests album folder naming and album HTML on a fixed six-picture library in both page styles:
 * card links and cover paths, picture counts, date ranges, breadcrumbs, escaping of the user's
 * header, and the options each album's own pages receive.
 */
#include "html/AlbumPages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "texts/InterfaceTexts.h"

namespace zelvora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Noon on the given day serves as both date values, marked as coming from Exif.
TTakenDate Taken(int y, int m, int d) {
  const TDateTime value = EncodeDateTime(y, m, d, 12);
  return {value, value, TDateSource::Exif};
}

// top: root.jpg; "2024" > "Summer in Crete" (2 pictures) and "summer in crete" (a
// name that only differs in case); "thumbnails" (a reserved name); "..%" (nothing web-safe).
struct TAlbumGallery {
  // The last picture has no taken date.
  std::vector<TAlbumPictureSource> pictures = {
      {"/lib/root.jpg", Taken(2023, 1, 1)},
      {"/lib/2024/Summer in Crete/a.jpg", Taken(2024, 8, 12)},
      {"/lib/2024/Summer in Crete/b.jpg", Taken(2024, 8, 19)},
      {"/lib/2024/summer in crete/c.jpg", Taken(2024, 9, 1)},
      {"/lib/thumbnails/t.jpg", Taken(2022, 1, 1)},
      {"/lib/..%/x.jpg", {}},
  };
  TGallerySet options;
  TAlbumTree tree;
  TAlbumThumbTable thumbs;

  // The tree is sorted by date, oldest first, and its folders are named. Each picture then gets an
  // 80x60 thumbnail under the web path of the last album in tree order that lists it, or the top
  // album. thumbs is indexed by picture number.
  explicit TAlbumGallery(TPageStyle style) {
    options.PageStyle = style;
    options.CustomPageHeader = "Our <trips>";
    tree = BuildAlbumTree("/lib", pictures, TSortBy::Date, TSortOrder::OldestFirst);
    NameAlbumFolders(tree, options);
    for (int p = 0; p < static_cast<int>(pictures.size()); ++p) {
      const TAlbum* home = &tree.Albums[0];
      for (const TAlbum& album : tree.Albums)
        for (int own : album.Pictures)
          if (own == p) home = &album;
      thumbs.push_back({home->WebPath + "thumbnails/" + std::to_string(p) + ".jpg", 80, 60, {}});
    }
  }
  // Returns the index of the album with this web path, or -1.
  int Album(const std::string& webPath) const {
    for (std::size_t a = 0; a < tree.Albums.size(); ++a)
      if (tree.Albums[a].WebPath == webPath) return static_cast<int>(a);
    return -1;
  }
};

// The expected names are lower-cased with hyphens for spaces. The case-only twin gets a "-2"
// suffix, as does the reserved "thumbnails", and "..%", with nothing web-safe in it, becomes
// "album".
TEST(AlbumPages, FolderNamesAreWebSafeUniqueAndClearOfTheGallerysOwn) {
  const TAlbumGallery gallery(TPageStyle::Classic);
  for (const char* path : {"2024/", "2024/summer-in-crete/", "2024/summer-in-crete-2/",
                           "thumbnails-2/", "album/"})
    EXPECT_NE(gallery.Album(path), -1) << path;
}

// On the 2024 page, the Crete card links into its folder and shows its cover, thumbnail 1 (a.jpg),
// relative to that folder. It counts 2 pictures dated 12–19 Aug 2024, and the twin album shows 1
// picture. The user's header is escaped with numeric entities.
TEST(AlbumPages, CardsBreadcrumbsAndTextsInBothStyles) {
  ResetInterfaceTexts();
  for (TPageStyle style : {TPageStyle::Classic, TPageStyle::Modern}) {
    const TAlbumGallery gallery(style);
    const TImageGalleryList none;
    const std::string year =
        WriteAlbumPage(gallery.tree, gallery.Album("2024/"), gallery.thumbs, none, {}, gallery.options);
    // Cards link into the sub-album's folder and show its cover from there.
    EXPECT_THAT(year, HasSubstr("href=\"summer-in-crete/index.html\""));
    EXPECT_THAT(year, HasSubstr("src=\"summer-in-crete/thumbnails/1.jpg\" width=\"80\" height=\"60\""));
    EXPECT_THAT(year, HasSubstr("2 pictures"));
    EXPECT_THAT(year, HasSubstr("12\u201319 Aug 2024"));
    EXPECT_THAT(year, HasSubstr("1 picture"));
    // Up to the start page, the album's own title not linked.
    EXPECT_THAT(year, HasSubstr("<a href=\"../index.html\">All albums</a>"));
    EXPECT_THAT(year, Not(HasSubstr("href=\"index.html\">2024")));
    EXPECT_THAT(year, HasSubstr("Our &#60;trips&#62;"));

    // The start page links the nested cover by its full relative path and has no breadcrumbs.
    const std::string top =
        WriteAlbumPage(gallery.tree, 0, gallery.thumbs, none, {}, gallery.options);
    EXPECT_THAT(top, HasSubstr("href=\"2024/index.html\""));
    EXPECT_THAT(top, HasSubstr("src=\"2024/summer-in-crete/thumbnails/1.jpg\""));
    EXPECT_THAT(top, HasSubstr("href=\"album/index.html\""));
    EXPECT_THAT(top, Not(HasSubstr("All albums")));  // no breadcrumbs on the start page
  }
}

// The album's own pages keep the user's header as the user wrote it, below
// breadcrumbs that lead back up from the album's folder.
TEST(AlbumPages, OwnPagesCarryBreadcrumbsAndResolveTheBackground) {
  // Crete sits two folders deep. The breadcrumbs climb with ../../ and ../, and the album's own
  // entry links to its index. Since the breadcrumbs make the header HTML, the header is flagged as
  // HTML and the user's text is escaped. The background path gains the same ../../ prefix.
  ResetInterfaceTexts();
  TAlbumGallery gallery(TPageStyle::Classic);
  gallery.options.HTMLPage_Background = "thumbnails/bg.jpg";
  const int crete = gallery.Album("2024/summer-in-crete/");
  const TGallerySet own = AlbumPageOptions(gallery.tree, crete, gallery.options);
  EXPECT_TRUE(own.CustomPageHeaderAsHTMLCode);
  EXPECT_THAT(own.CustomPageHeader, HasSubstr("<a href=\"../../index.html\">All albums</a> &gt; "
                                              "<a href=\"../index.html\">2024</a> &gt; "
                                              "<a href=\"index.html\">Summer in Crete</a>"));
  EXPECT_THAT(own.CustomPageHeader, HasSubstr("Our &#60;trips&#62;"));
  EXPECT_EQ(own.HTMLPage_Background, "../../thumbnails/bg.jpg");
  EXPECT_EQ(own.CustomPageTitle, "Summer in Crete");
}

// Modern covers come from the row thumbnails, sized for the album rows;
// the breadcrumbs stand apart from the user's header, which stays as
// written.
TEST(AlbumPages, ModernCoversFromRowThumbnailsAndCrumbsApart) {
  // The 240x180 row thumbnail gives the card an aspect ratio of 1.3333 and a flex-grow of 133, and
  // its srcset lists both heights by width. In the modern style the album's pages keep the user's
  // header unchanged and not flagged as HTML, with the breadcrumbs held apart in AlbumCrumbs.
  ResetInterfaceTexts();
  TAlbumGallery gallery(TPageStyle::Modern);
  gallery.thumbs[1] = {"2024/summer-in-crete/thumbnails/h180/a.jpg", 240, 180,
                       {{"2024/summer-in-crete/thumbnails/h180/a.jpg", 240},
                        {"2024/summer-in-crete/thumbnails/h360/a.jpg", 480}}};
  const TImageGalleryList none;
  const std::string year =
      WriteAlbumPage(gallery.tree, gallery.Album("2024/"), gallery.thumbs, none, {}, gallery.options);
  EXPECT_THAT(year, HasSubstr("<li style=\"--r:1.3333;flex-grow:133\"><a href=\"summer-in-crete/index.html\">"
                              "<img src=\"summer-in-crete/thumbnails/h180/a.jpg\" "
                              "srcset=\"summer-in-crete/thumbnails/h180/a.jpg 240w, "
                              "summer-in-crete/thumbnails/h360/a.jpg 480w\" "
                              "sizes=\"auto, (max-width: 599px) 239px, 360px\" width=\"240\" height=\"180\""));
  EXPECT_THAT(year, HasSubstr("<header><nav class=\"crumbs\""));

  const TGallerySet own = AlbumPageOptions(gallery.tree, gallery.Album("2024/summer-in-crete/"),
                                           gallery.options);
  EXPECT_EQ(own.CustomPageHeader, "Our <trips>");
  EXPECT_FALSE(own.CustomPageHeaderAsHTMLCode);
  EXPECT_THAT(own.AlbumCrumbs, HasSubstr("<li><a href=\"index.html\">Summer in Crete</a></li>"));
}

}  // namespace
}  // namespace zelvora
