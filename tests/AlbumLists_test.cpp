/*
 * Tests sorted copies of a gallery list and the per-album lists built from an album tree. Each
 * copy carries Origin, which maps a copy line to its line in the user's list, and changes made to
 * the copy flow back through CopyBack.
 */
#include "gallery/AlbumLists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;

// A fixed "now" keeps the date-based listing independent of the clock.
const TDateTime kNow = EncodeDateTime(2025, 6, 1);

// Add writes a real 4x4 JPEG at the relative path, adds it to the list and sets its comment. Lines
// shows separators as "|" and other entries by file name.
struct TLibrary {
  test::TempDir dir;
  TImageGalleryList list;
  void Add(const std::string& relative, const std::string& comment = {}) {
    const int i = list.AddFile(dir.Write(relative, test::MakeJpeg(test::MakeTestPattern(4, 4))));
    ASSERT_GE(i, 0);
    list.Items(i)->Comment = comment;
  }
  static std::vector<std::string> Lines(const TImageGalleryList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
      names.push_back(list.IsSeparator(i) ? "|" : FileNameOf(list.Items(i)->FileName));
    return names;
  }
};

// Pictures move only inside their page; a phone's and a camera's names
// interleave by the moment in them.
TEST(AlbumLists, SortsWithinPagesByNameOrDate) {
  // Name sorting is expected to ignore case ("b" before "IMG", "a" before "Z"). Date sorting puts
  // the two pictures dated by their names before b.jpg, whose file time is set to 2025.
  const struct {
    TSortBy sortBy;
    std::vector<std::string> expected;
  } cases[] = {
      {TSortBy::List, {"PXL_20240812_100500.jpg", "b.jpg", "IMG_20240812_100000.jpg", "|",
                       "Z.jpg", "a.jpg"}},
      {TSortBy::Name, {"b.jpg", "IMG_20240812_100000.jpg", "PXL_20240812_100500.jpg", "|",
                       "a.jpg", "Z.jpg"}},
      {TSortBy::Date, {"IMG_20240812_100000.jpg", "PXL_20240812_100500.jpg", "b.jpg", "|",
                       "a.jpg", "Z.jpg"}},
  };
  for (const auto& c : cases) {
    TLibrary library;
    library.Add("PXL_20240812_100500.jpg");
    library.Add("b.jpg");
    library.Add("IMG_20240812_100000.jpg");
    library.list.InsertSeparator(library.list.Count());
    library.Add("Z.jpg");
    library.Add("a.jpg");
    // Undated pictures fall back to their file time: keep them after the named ones.
    for (const char* name : {"b.jpg", "Z.jpg", "a.jpg"})
      SetFileDateOf(library.dir.File(name), EncodeDateTime(2025, 1, 1));
    const std::vector<std::string> before = TLibrary::Lines(library.list);
    const TListPictures pictures = ListPictures(library.list, c.sortBy == TSortBy::Date, kNow);
    // The sort works on a copy; Origin records, for each copy line, its index in the user's list.
    const TListCopy copy = SortedCopy(library.list, c.sortBy, pictures);
    EXPECT_EQ(TLibrary::Lines(*copy.List), c.expected) << SortByName(c.sortBy);
    EXPECT_EQ(TLibrary::Lines(library.list), before);  // the user's list stays as it was
    // What a run finds of the copy goes back to the entry it came from.
    copy.List->Items(0)->ImageName = "first";
    CopyBack(copy, library.list);
    EXPECT_EQ(FileNameOf(library.list.Items(copy.Origin[0])->FileName), c.expected[0]);
    EXPECT_EQ(library.list.Items(copy.Origin[0])->ImageName, "first");
  }
}

// Albums[0] is the top album and Albums[1] is Crete. Within Crete, name order puts a.jpg first,
// and Origin {2, 1} points back to a.jpg and b.jpg in the user's list, with b.jpg's comment
// carried along.
TEST(AlbumLists, EachAlbumGetsItsOwnPicturesWithTheirComments) {
  TLibrary library;
  library.Add("top.jpg", "at the top");
  library.Add("Crete/b.jpg", "sea");
  library.Add("Crete/a.jpg");
  const TListPictures pictures = ListPictures(library.list, false, kNow);
  const TAlbumTree tree =
      BuildAlbumTree(library.dir.Path().string(), pictures.Sources, TSortBy::Name,
                     TSortOrder::NewestFirst);
  ASSERT_EQ(tree.Albums.size(), 2u);
  const TListCopy crete = AlbumList(library.list, pictures, tree.Albums[1]);
  ASSERT_EQ(crete.List->Count(), 2);
  EXPECT_EQ(FileNameOf(crete.List->Items(0)->FileName), "a.jpg");
  EXPECT_EQ(crete.List->Items(1)->Comment, "sea");
  EXPECT_EQ(crete.Origin, (std::vector<int>{2, 1}));
  const TListCopy top = AlbumList(library.list, pictures, tree.Albums[0]);
  ASSERT_EQ(top.List->Count(), 1);
  EXPECT_EQ(top.List->Items(0)->Comment, "at the top");
}

}  // namespace
}  // namespace zelvora
