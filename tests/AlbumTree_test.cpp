/*
 * Tests how a list of picture paths under a start folder becomes a tree of albums. Each test fills
 * a TLibrary with picture sources (a path and a taken date) inside a temporary folder, calls
 * BuildAlbumTree, and reads the result. The tree refers to sub-albums by their index in
 * tree.Albums and to pictures by their index in the library's pictures vector. The helpers
 * SubAlbums, PictureNames and AlbumNamed turn those indices back into names. Further tests cover
 * album.txt texts, sort orders, odd folder names and depths, the common root folder of a path
 * list, and date range texts.
 */
#include "gallery/AlbumTree.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The encoded moment fills both of the first two values and the source is marked EXIF. The hour
// defaults to noon, so two dates on the same day differ only when h is passed, as in
// DateRangeTexts.
TTakenDate Taken(int y, int m, int d, int h = 12) {
  const TDateTime value = EncodeDateTime(y, m, d, h);
  return {value, value, TDateSource::Exif};
}

// A picture's index in pictures is the index the tree uses for it. Add records only a path and a
// date, so an empty folder has to be created on disk separately, as
// FoldersWithPicturesBecomeAlbums does.
struct TLibrary {
  test::TempDir dir;
  std::vector<TAlbumPictureSource> pictures;

  void Add(const std::string& relative, TTakenDate date = {}) {
    pictures.push_back({dir.File(relative), date});
  }
  TAlbumTree Build(TSortBy sortBy = TSortBy::Date,
                   TSortOrder order = TSortOrder::NewestFirst) const {
    // The start folder is passed with a trailing slash.
    return BuildAlbumTree(dir.Path().string() + "/", pictures, sortBy, order);
  }
};

// The album's sub-albums by folder name, in page order.
std::vector<std::string> SubAlbums(const TAlbumTree& tree, int album) {
  std::vector<std::string> names;
  for (int a : tree.Albums[album].Albums) names.push_back(tree.Albums[a].FolderName);
  return names;
}

std::vector<std::string> PictureNames(const TLibrary& library, const TAlbumTree& tree, int album) {
  std::vector<std::string> names;
  for (int p : tree.Albums[album].Pictures)
    names.push_back(library.pictures[p].Path.substr(library.pictures[p].Path.rfind('/') + 1));
  return names;
}

// The first album with that folder name wins, and -1 means none has it. With repeated names such
// as the nested "d" folders, only the first is found.
int AlbumNamed(const TAlbumTree& tree, const std::string& folderName) {
  for (std::size_t a = 0; a < tree.Albums.size(); ++a)
    if (tree.Albums[a].FolderName == folderName) return static_cast<int>(a);
  return -1;
}

// Folders become albums only where pictures are; counts, dates and covers
// climb to the parents; the top album holds the root's own pictures.
TEST(AlbumTree, FoldersWithPicturesBecomeAlbums) {
  TLibrary library;
  library.Add("root.jpg", Taken(2023, 1, 1));
  library.Add("2024/Crete/b.jpg", Taken(2024, 8, 19));
  library.Add("2024/Crete/a.jpg", Taken(2024, 8, 12));
  library.Add("2024/Wedding/w.jpg", Taken(2024, 6, 1));
  library.Add("2025/Snow/s.jpg", Taken(2025, 1, 5));
  std::filesystem::create_directories(library.dir.Path() / "2024" / "Empty");

  const TAlbumTree tree = library.Build();
  // "2024/Empty" holds no pictures, so it is not among the six albums.
  ASSERT_EQ(tree.Albums.size(), 6u);  // top, 2024, Crete, Wedding, 2025, Snow
  EXPECT_THAT(SubAlbums(tree, 0), ElementsAre("2025", "2024"));  // newest first
  const int y2024 = AlbumNamed(tree, "2024"), crete = AlbumNamed(tree, "Crete");
  EXPECT_THAT(SubAlbums(tree, y2024), ElementsAre("Crete", "Wedding"));
  EXPECT_THAT(PictureNames(library, tree, crete), ElementsAre("a.jpg", "b.jpg"));
  EXPECT_THAT(PictureNames(library, tree, 0), ElementsAre("root.jpg"));
  EXPECT_EQ(tree.Albums[0].PictureCount, 5);
  EXPECT_EQ(tree.Albums[y2024].PictureCount, 3);
  EXPECT_EQ(tree.Albums[y2024].Depth, 1);
  EXPECT_EQ(tree.Albums[crete].Depth, 2);
  EXPECT_EQ(tree.Albums[crete].Title, "Crete");
  EXPECT_EQ(DateRangeText(tree.Albums[crete].First, tree.Albums[crete].Last), "12\u201319 Aug 2024");
  // A year without own pictures shows its first sub-album's cover.
  EXPECT_EQ(tree.Albums[y2024].Cover, tree.Albums[crete].Cover);
  // The cover is a.jpg, taken 12 Aug and first on Crete's page, although b.jpg was added first.
  EXPECT_EQ(library.pictures[tree.Albums[crete].Cover].Path, library.dir.File("2024/Crete/a.jpg"));
}

TEST(AlbumTree, AlbumOrders) {
  TLibrary library;
  library.Add("b-old/1.jpg", Taken(2020, 1, 1));
  library.Add("A-new/1.jpg", Taken(2024, 1, 1));
  // The last two folders have no date. In date order they go after the dated ones in both
  // directions, ordered by name among themselves. In List order they keep the order in which they
  // were added.
  library.Add("c-undated/1.jpg");
  library.Add("0-undated/1.jpg");
  const struct {
    TSortBy sortBy;
    TSortOrder order;
    std::vector<std::string> expected;
  } cases[] = {
      {TSortBy::Date, TSortOrder::NewestFirst, {"A-new", "b-old", "0-undated", "c-undated"}},
      {TSortBy::Date, TSortOrder::OldestFirst, {"b-old", "A-new", "0-undated", "c-undated"}},
      {TSortBy::Name, TSortOrder::NewestFirst, {"0-undated", "A-new", "b-old", "c-undated"}},
      {TSortBy::List, TSortOrder::NewestFirst, {"b-old", "A-new", "c-undated", "0-undated"}},
  };
  // The failure message names the sort and order of the case.
  for (const auto& c : cases)
    EXPECT_EQ(SubAlbums(library.Build(c.sortBy, c.order), 0), c.expected)
        << SortByName(c.sortBy) << " " << SortOrderName(c.order);
}

// Each case gives the album.txt bytes, the expected title, description and cover file name, and
// whether the tree records a note. The cases show several rules: the first line is the title, and
// the lines before "cover:" form the description, with CRLF turned into LF and inner blank lines
// kept. A leading BOM is dropped. The key and the file name match in any letter case. Text that is
// not UTF-8 or that holds a NUL byte is ignored and noted.
TEST(AlbumTree, AlbumTextGivesTitleDescriptionAndCover) {
  const struct {
    std::string_view text;
    const char* title;
    const char* description;
    const char* cover;
    bool noted;
  } cases[] = {
      {"Summer in Crete\r\nSea and stones.\r\n\r\nHot.\r\ncover: b.jpg\r\n", "Summer in Crete",
       "Sea and stones.\n\nHot.", "b.jpg", false},
      {"\xEF\xBB\xBFTitle only", "Title only", "", "a.jpg", false},
      {"\n\nCover: B.JPG", "Crete", "", "b.jpg", false},      // blank title keeps the folder's
      {"T\ncover: sub/c.jpg", "T", "", "c.jpg", false},       // a picture below
      {"T\ncover: ../other.jpg", "T", "", "a.jpg", true},     // not in the album
      {"T\ncover: nothere.jpg", "T", "", "a.jpg", true},
      {"Caf\xE9\nbroken", "Crete", "", "a.jpg", true},       // not UTF-8: ignored
      {std::string_view("x\0y", 3), "Crete", "", "a.jpg", true},
  };
  for (const auto& c : cases) {
    // A fresh library for each case keeps notes and files from leaking between cases.
    TLibrary library;
    library.Add("Crete/a.jpg", Taken(2024, 8, 12));
    library.Add("Crete/b.jpg", Taken(2024, 8, 13));
    library.Add("Crete/sub/c.jpg", Taken(2024, 8, 14));
    // other.jpg lies outside Crete, so "../other.jpg" names a real picture that still is not in
    // the album.
    library.Add("other.jpg");
    library.dir.Write("Crete/album.txt", c.text);
    const TAlbumTree tree = library.Build();
    const TAlbum& crete = tree.Albums[AlbumNamed(tree, "Crete")];
    EXPECT_EQ(crete.Title, c.title) << c.text;
    EXPECT_EQ(crete.Description, c.description) << c.text;
    const std::string& cover = library.pictures[crete.Cover].Path;
    EXPECT_EQ(cover.substr(cover.rfind('/') + 1), c.cover) << c.text;
    EXPECT_EQ(!tree.Notes.empty(), c.noted) << c.text;
  }
}

// A FIFO named album.txt blocks any reader that opens it until a writer appears, so the builder
// must not open it.
TEST(AlbumTree, AnAlbumTextThatIsNoRegularFileIsNotRead) {
  TLibrary library;
  library.Add("Crete/a.jpg");
  const std::string pipe = library.dir.File("Crete/album.txt");
  std::filesystem::create_directories(library.dir.File("Crete"));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Building on another thread lets a hang end in a timeout instead of stopping the whole test
  // run.
  auto built = std::async(std::launch::async, [&] { return library.Build(); });
  if (built.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Lets the reader go, so that the test ends.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    FAIL() << "the album text pipe held the tree";
  }
  const TAlbumTree tree = built.get();
  EXPECT_EQ(tree.Albums[AlbumNamed(tree, "Crete")].Title, "Crete");
}

// Folder names of any bytes, paths that climb out, pictures outside the
// start and trees deeper than the limit all land in some album, never
// outside the tree.
TEST(AlbumTree, BadFolderNamesAndDepths) {
  TLibrary library;
  const std::string latin1 = "Caf\xE9";
  const std::string longName(250, 'x');
  std::string deep;
  // The path has kMaxAlbumDepth + 5 folder levels, five more than the limit.
  for (int i = 0; i < kMaxAlbumDepth + 5; ++i) deep += "d/";
  library.Add(latin1 + "/1.jpg");
  library.Add("?#%../2.jpg");
  library.Add(longName + "/3.jpg");
  library.Add("Case/4.jpg");
  library.Add("case/5.jpg");
  library.Add("x/../../6.jpg");  // climbs out: the top album
  library.Add(deep + "7.jpg");
  // This picture lies outside the start folder, so it falls to the top album.
  library.pictures.push_back({"/elsewhere/8.jpg", {}});

  const TAlbumTree tree = library.Build(TSortBy::Name);
  // All eight pictures count at the top, even those placed in the top album because their path
  // leaves or lies outside the start.
  EXPECT_EQ(tree.Albums[0].PictureCount, 8);
  EXPECT_EQ(tree.Albums[0].Pictures.size(), 2u);  // 6.jpg and 8.jpg
  EXPECT_EQ(tree.Albums[AlbumNamed(tree, latin1)].Title, "Caf\u00E9");
  EXPECT_NE(AlbumNamed(tree, "?#%.."), -1);
  EXPECT_NE(AlbumNamed(tree, "Case"), AlbumNamed(tree, "case"));
  int deepest = 0;
  for (const TAlbum& album : tree.Albums) deepest = std::max(deepest, album.Depth);
  EXPECT_EQ(deepest, kMaxAlbumDepth);
  ASSERT_EQ(tree.Notes.size(), 1u);
  EXPECT_THAT(tree.Notes[0], HasSubstr("deeper than"));
}

TEST(AlbumTree, RootFolderOfAListFromSeveralPlaces) {
  const auto pictures = [](std::vector<std::string> paths) {
    std::vector<TAlbumPictureSource> sources;
    for (std::string& path : paths) sources.push_back({std::move(path), {}});
    return sources;
  };
  // The cases show the rules. A given source folder is kept, without its trailing slash, when some
  // picture lies under it. Otherwise the deepest folder common to all paths is taken, compared by
  // whole folder names, so "/photos/20" is not a prefix of "/photos/2024". An empty list gives
  // back the source.
  const struct {
    const char* source;
    std::vector<std::string> paths;
    const char* expected;
  } cases[] = {
      {"/photos/", {"/photos/2024/a.jpg", "/elsewhere/b.jpg"}, "/photos"},
      {"", {"/photos/2024/Crete/a.jpg", "/photos/2024/Snow/b.jpg"}, "/photos/2024"},
      {"/other", {"/photos/2024/a.jpg", "/photos/2025/b.jpg"}, "/photos"},
      {"", {"/photos/20/a.jpg", "/photos/2024/b.jpg"}, "/photos"},  // not a prefix of a name
      {"", {"/photos/2024/a.jpg", "/photos/2024/Crete/b.jpg"}, "/photos/2024"},
      {"/x", {}, "/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(AlbumRootFolder(c.source, pictures(c.paths)), c.expected);
}

// The cases show the rules. A single day gives one date, even at different hours. The same month
// gives a day range with an en dash. Across months or years each end carries the parts that
// differ. An unset first date gives an empty text.
TEST(AlbumTree, DateRangeTexts) {
  const struct {
    TTakenDate first, last;
    const char* expected;
  } cases[] = {
      {Taken(2024, 8, 12, 9), Taken(2024, 8, 12, 20), "12 Aug 2024"},
      {Taken(2024, 8, 12), Taken(2024, 8, 19), "12\u201319 Aug 2024"},
      {Taken(2024, 7, 28), Taken(2024, 8, 3), "28 Jul \u2013 3 Aug 2024"},
      {Taken(2023, 12, 28), Taken(2024, 1, 2), "28 Dec 2023 \u2013 2 Jan 2024"},
      {{}, Taken(2024, 1, 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DateRangeText(c.first, c.last), c.expected);
}

}  // namespace
}  // namespace zelvora
