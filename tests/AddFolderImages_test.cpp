/*
 * Tests AddFolderImages on temporary folders: which files it adds and in what order, with and
 * without subfolders, duplicates and case twins, missing or wrong paths, progress hooks and stop
 * requests. Names turns list entries into names relative to the folder for comparison.
 */
#include "gallery/AddFolderImages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/TestSupport.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;
using test::TempDir;

// Each name has the folder prefix stripped; a name outside the folder is kept whole.
std::vector<std::string> Names(const TImageGalleryList& list, const TempDir& dir) {
  std::vector<std::string> names;
  const std::string prefix = dir.Path().string() + "/";
  for (const auto& line : list.Lines()) {
    std::string name = line.Item->FileName;
    if (name.rfind(prefix, 0) == 0) name.erase(0, prefix.size());
    names.push_back(name);
  }
  return names;
}

// All files are empty, yet the ones with loadable extensions are expected in the list. Hidden
// entries, the unreadable .pcx, the text file, the folder named folder.jpg and the pipe are
// expected to be left out.
TEST(AddFolderImagesTest, AddsLoadablePicturesInPathOrder) {
  TempDir dir;
  dir.Write("b.jpg", "");
  dir.Write("a.JPG", "");
  dir.Write("sub/c.gif", "");
  dir.Write("sub/deeper/Aa.bmp", "");
  dir.Write("x.png", "");
  dir.Write("x.tif", "");
  dir.Write("old.pcx", "");  // a picture, but none the program reads
  dir.Write("notes.txt", "");
  dir.Write(".hidden.jpg", "");  // hidden files and folders are programs' own
  dir.Write(".venv/lib/fake.png", "");
  dir.Write("sub/.thumbnails/c.png", "");
  std::filesystem::create_directories(dir.File("folder.jpg"));
  ASSERT_EQ(::mkfifo(dir.File("pipe.jpg").c_str(), 0600), 0);

  TImageGalleryList flat;
  EXPECT_TRUE(AddFolderImages(flat, dir.Path().string(), false));
  EXPECT_THAT(Names(flat, dir), ElementsAre("a.JPG", "b.jpg", "x.png", "x.tif"));

  TImageGalleryList deep;
  // The same folder given with a trailing slash is expected to yield the same relative names, and
  // the recursive scan adds the two pictures from subfolders.
  EXPECT_TRUE(AddFolderImages(deep, dir.Path().string() + "/", true));
  EXPECT_THAT(Names(deep, dir), ElementsAre("a.JPG", "b.jpg", "sub/c.gif", "sub/deeper/Aa.bmp",
                                            "x.png", "x.tif"));
  EXPECT_EQ(deep.ImageCount(), 6);
}

// The picture added by hand keeps its place, and the scan only appends the missing one. A second
// scan adds nothing, leaving the count at 2.
TEST(AddFolderImagesTest, NeverAddsAPictureTwice) {
  TempDir dir;
  dir.Write("a.jpg", "");
  dir.Write("b.jpg", "");
  TImageGalleryList list;
  list.AddFile(dir.File("b.jpg"));
  EXPECT_TRUE(AddFolderImages(list, dir.Path().string(), true));
  EXPECT_THAT(Names(list, dir), ElementsAre("b.jpg", "a.jpg"));
  EXPECT_TRUE(AddFolderImages(list, dir.Path().string(), true));
  EXPECT_EQ(list.Count(), 2);
}

// On this file system IMG.jpg and img.jpg are separate files, and both are expected in the list.
TEST(AddFolderImagesTest, NamesDifferingInCaseAreTwoPicturesHere) {
  TempDir dir;
  dir.Write("IMG.jpg", "");
  dir.Write("img.jpg", "");
  TImageGalleryList list;
  EXPECT_TRUE(AddFolderImages(list, dir.Path().string(), false));
  EXPECT_THAT(Names(list, dir), ElementsAre("IMG.jpg", "img.jpg"));
}

// A missing path, an empty path and a path to a file all give false and leave the list empty.
TEST(AddFolderImagesTest, MissingFolderGivesFalse) {
  TempDir dir;
  TImageGalleryList list;
  EXPECT_FALSE(AddFolderImages(list, dir.File("none"), true));
  EXPECT_FALSE(AddFolderImages(list, "", true));
  dir.Write("file.jpg", "");
  EXPECT_FALSE(AddFolderImages(list, dir.File("file.jpg"), true));
  EXPECT_EQ(list.Count(), 0);
}

// With 120 files, ShowCount is expected at paths 1, 51 and 101, and ProcessEvents once per path.
// The observer should see a single bulk change and no per-line inserts.
TEST(AddFolderImagesTest, ReportsProgressEveryFiftyPathsInOneBulkChange) {
  TempDir dir;
  for (int i = 0; i < 120; ++i) dir.Write("p" + std::to_string(1000 + i) + ".jpg", "");
  struct Observer : TImageGalleryListObserver {
    void BeginBulkChange() override { ++bulks; }
    void BeginInsertLines(int, int) override { ++singles; }
    int bulks = 0, singles = 0;
  } observer;
  TImageGalleryList list;
  list.SetObserver(&observer);
  std::vector<int> counts;
  int events = 0;
  TAddFolderHooks hooks;
  hooks.ShowCount = [&](int n) { counts.push_back(n); };
  hooks.ProcessEvents = [&] { ++events; };
  EXPECT_TRUE(AddFolderImages(list, dir.Path().string(), false, hooks));
  EXPECT_THAT(counts, ElementsAre(1, 51, 101));
  EXPECT_EQ(events, 120);
  EXPECT_EQ(observer.bulks, 1);
  EXPECT_EQ(observer.singles, 0);
  list.SetObserver(nullptr);
}

// The stop is granted on the fifth check, during the scan, so nothing is added and the hook is not
// asked again.
TEST(AddFolderImagesTest, StopRequestEndsTheScanBetweenEntries) {
  TempDir dir;
  for (int i = 0; i < 30; ++i) dir.Write("p" + std::to_string(100 + i) + ".jpg", "");
  TImageGalleryList list;
  int asked = 0;
  TAddFolderHooks hooks;
  hooks.StopRequested = [&] { return ++asked >= 5; };
  EXPECT_TRUE(AddFolderImages(list, dir.Path().string(), false, hooks));
  EXPECT_EQ(asked, 5);  // not asked again once the stop was seen
  EXPECT_EQ(list.Count(), 0);

  // A stop that comes while adding keeps what was added.
  TImageGalleryList partly;
  int checks = 0;
  // The stop is granted on the 41st check, past the 30 entries of the scan, and the test expects
  // the 11 pictures added by then to stay.
  hooks.StopRequested = [&] { return ++checks > 30 + 10; };
  EXPECT_TRUE(AddFolderImages(partly, dir.Path().string(), false, hooks));
  EXPECT_EQ(partly.Count(), 11);
}

}  // namespace
}  // namespace zelvora
