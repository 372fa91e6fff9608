/*
 * Tests the gallery list's adding, separators, paging, observer calls, sorting and gallery naming
 * against real files in a temporary folder. ListFixture builds lists from short patterns of
 * pictures and separators, and its helpers read the list back as page starts or line texts. Paging
 * tests trace how the per-page limit and separators cut pages. The sort is checked entry by entry
 * against ReferenceSort, a slow version that moves one entry at a time. The PrepareNames tests
 * check that the names chosen for pictures and thumbnails are unique, at most 255 bytes, and never
 * land on a picture of the list.
 */
#include "gallery/ImageGalleryList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "support/TestSupport.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/DateValue.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;
using test::TempDir;

// Builds a list from a pattern: 'P' a picture (an empty .jpg made on the
// fly), 'S' a separator.
class ListFixture : public ::testing::Test {
 protected:
  // SetInterfaceText changes a text for every later list, and one test here changes the separator
  // text, so resetting it keeps later tests seeing the default separator text.
  void TearDown() override { ResetInterfaceTexts(); }

  std::string Picture(const std::string& name, std::string_view bytes = "") {
    return dir.Write(name, bytes);
  }

  // Only pictures take a number, so "PSP" makes p0.jpg, a separator, then p1.jpg; separators are
  // always appended at Count(). An ASSERT here returns from Build only, so the test body goes on
  // after a failed step.
  void Build(std::string_view pattern) {
    int n = 0;
    for (char c : pattern) {
      if (c == 'S')
        ASSERT_TRUE(list.InsertSeparator(list.Count()));
      else
        ASSERT_GE(list.AddFile(Picture("p" + std::to_string(n++) + ".jpg")), 0);
    }
  }

  std::vector<int> Starts(int perPage) const {
    std::vector<int> starts;
    EXPECT_TRUE(list.GetPageStarts(&starts, perPage));
    return starts;
  }

  // Line texts show a picture's file name without its folder, as
  // AddFileAcceptsOnlyExistingImageFiles checks, so expected texts here are bare names.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& line : list.Lines()) texts.push_back(line.Text);
    return texts;
  }

  TempDir dir;
  TImageGalleryList list;
};

TEST(PicturesPerPageTest, ProductIsClampedInsteadOfWrapping) {
  EXPECT_EQ(PicturesPerPage(5, 4), 20);
  // 100000 × 100000 is 10^10, far past INT32_MAX (2147483647), so the product is clamped rather
  // than wrapped.
  EXPECT_EQ(PicturesPerPage(100000, 100000), INT32_MAX);
  EXPECT_EQ(PicturesPerPage(65536, 65536), INT32_MAX);  // exactly 2^32 would wrap to 0
  // Zero columns still gives one picture per page, never zero.
  EXPECT_EQ(PicturesPerPage(0, 7), 1);
}

// The whole name is lower-cased and only the last extension is dropped, so "archive.tar.GIF" keeps
// ".tar"; a name without a dot just gets the suffix.
TEST(ThumbnailNameOfTest, LowerCasesAndReplacesTheExtension) {
  EXPECT_EQ(ThumbnailNameOf("IMG_0001.JPG"), "img_0001_thumb.jpg");
  EXPECT_EQ(ThumbnailNameOf("archive.tar.GIF"), "archive.tar_thumb.jpg");
  EXPECT_EQ(ThumbnailNameOf("noext"), "noext_thumb.jpg");
}

TEST_F(ListFixture, AddFileAcceptsOnlyExistingImageFiles) {
  const std::string jpg = Picture("Holiday.JPG");
  const std::string pcx = Picture("x.pcx");
  // Leading spaces and the trailing tab, CR and LF are trimmed before the file is checked, and the
  // stored name is the trimmed path.
  EXPECT_EQ(list.AddFile("  " + jpg + "\t\r\n"), 0);
  EXPECT_EQ(list.Items(0)->FileName, jpg);  // trimmed
  EXPECT_EQ(list.LineText(0), "Holiday.JPG");
  // A .pcx file exists but is refused, as is a path to no file; neither uses up an index, so the
  // next picture gets 1.
  EXPECT_EQ(list.AddFile(pcx), -1);
  EXPECT_EQ(list.AddFile(dir.File("missing.jpg")), -1);
  EXPECT_EQ(list.AddFile(Picture("scan.TIF")), 1);
  EXPECT_EQ(list.AddFile(jpg), 2);                  // no duplicate check here
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.ImageCount(), 3);
}

// Indices -1 and Count() are both out of range; Move to index 2 fails for two lines, so a move's
// target must be below Count().
TEST_F(ListFixture, OutOfRangeQueriesChangeNothing) {
  Build("PS");
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(2), nullptr);
  EXPECT_FALSE(list.IsImage(2));
  EXPECT_FALSE(list.IsSeparator(-1));
  EXPECT_TRUE(list.IsImage(0));
  EXPECT_TRUE(list.IsSeparator(1));
  EXPECT_FALSE(list.Delete(2));
  EXPECT_FALSE(list.Move(0, 2));
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(ListFixture, DeleteCountsOnlyPictures) {
  Build("PSP");
  // Deleting the separator at 1 leaves ImageCount at 2; only deleting a picture lowers it.
  EXPECT_TRUE(list.Delete(1));
  EXPECT_EQ(list.ImageCount(), 2);
  EXPECT_TRUE(list.Delete(0));
  EXPECT_EQ(list.ImageCount(), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ImageCount(), 0);
}

TEST_F(ListFixture, SeparatorsTakeTheTextsCurrentWhenMade) {
  Build("PP");
  // A negative position is pulled to the front (index 0), and 99 to the end, so the second
  // separator lands at index 3 after two pictures and one separator.
  EXPECT_TRUE(list.InsertSeparator(-5));
  EXPECT_TRUE(list.IsSeparator(0));
  EXPECT_EQ(list.Items(0)->FileName, "------ new page ------");
  EXPECT_EQ(list.Items(0)->Comment, "The page separator");
  ASSERT_TRUE(SetInterfaceText(TextId::SeparatorText, "=== Seite ==="));
  EXPECT_TRUE(list.InsertSeparator(99));
  EXPECT_EQ(list.LineText(3), "=== Seite ===");
  // The first separator keeps the text it was made with; the new text only reaches separators made
  // afterwards.
  EXPECT_EQ(list.LineText(0), "------ new page ------");
  EXPECT_EQ(list.ImageCount(), 2);
}

TEST_F(ListFixture, FindNextAndPrevious) {
  Build("PSPPS");
  // Pattern PSPPS has separators at 1 and 4 and pictures at 0, 2 and 3. Starts outside the list
  // (-3, 100) are pulled into it rather than failing, and -1 means nothing of the kind was found.
  EXPECT_EQ(list.FindNext(-3, TItemKind::Separator), 1);
  EXPECT_EQ(list.FindNext(2, TItemKind::Separator), 4);
  EXPECT_EQ(list.FindNext(5, TItemKind::Image), -1);
  EXPECT_EQ(list.FindPrevious(3, TItemKind::Separator), 1);
  EXPECT_EQ(list.FindPrevious(100, TItemKind::Image), 3);
  EXPECT_EQ(list.FindPrevious(-1, TItemKind::Separator), -1);
}

// --- paging -----------------------------------------------------------------

TEST_F(ListFixture, EmptyListHasNoPages) {
  EXPECT_EQ(list.PageCount(4), 0);
  EXPECT_TRUE(Starts(4).empty());
  EXPECT_EQ(list.ImagesOnPage(0, 4), 0);
  // Starts(4) above still expects GetPageStarts to succeed on an empty list; only a null output
  // vector makes it return false.
  EXPECT_FALSE(list.GetPageStarts(nullptr, 4));
}

TEST_F(ListFixture, FullPagesAndPagesCutBySeparators) {
  Build("PPP");
  // With two per page, the page at 0 ends on its second picture, index 1; a page that reaches the
  // end reports Count() (3), not its last index.
  EXPECT_EQ(list.PageLastIndex(0, 2), 1);
  EXPECT_EQ(list.PageLastIndex(2, 2), 3);  // runs to the end: Count itself
  EXPECT_THAT(Starts(2), ElementsAre(0, 2));
  EXPECT_EQ(list.ImagesOnPage(2, 2), 1);

  list.Clear();
  Build("PPSP");
  // In PPSP the separator at 2 opens the second page, which runs to Count() (4) and holds the one
  // picture at 3.
  EXPECT_THAT(Starts(2), ElementsAre(0, 2));
  EXPECT_EQ(list.PageLastIndex(2, 2), 4);
  EXPECT_EQ(list.ImagesOnPage(0, 2), 2);
  EXPECT_EQ(list.ImagesOnPage(2, 2), 1);
}

TEST_F(ListFixture, SeparatorsAtTheEdgesAndInARow) {
  Build("SPP");  // a leading separator makes no empty page
  EXPECT_EQ(list.PageCount(2), 1);

  list.Clear();
  Build("PPS");  // a trailing one does
  EXPECT_THAT(Starts(5), ElementsAre(0, 2));
  EXPECT_EQ(list.ImagesOnPage(2, 5), 0);

  list.Clear();
  Build("PSSP");  // two in a row: an empty page between
  EXPECT_THAT(Starts(5), ElementsAre(0, 1, 2));
  EXPECT_EQ(list.ImagesOnPage(1, 5), 0);
  EXPECT_EQ(list.ImagesOnPage(2, 5), 1);

  list.Clear();
  Build("PPPSPPPPP");  // a separator in the middle of a long run
  // Indices 0–2 are pictures, 3 the separator, 4–8 pictures. With two per page: 0 and 1 fill page
  // 0; page 2 holds one picture and is cut by the separator; the separator opens page 3 with
  // pictures 4 and 5; then page 6 with 6 and 7, and page 8 with 8 alone.
  EXPECT_THAT(Starts(2), ElementsAre(0, 2, 3, 6, 8));
  EXPECT_EQ(list.PageCount(2), 5);
  EXPECT_EQ(list.ImagesOnPage(3, 2), 2);
}

TEST_F(ListFixture, NoLimitMeansOnePagePerSeparatorRun) {
  Build("PPPSPP");
  // Both 0 and INT32_MAX put no limit on a page, so only the separator at 3 cuts: pages start at 0
  // and 3.
  EXPECT_THAT(Starts(0), ElementsAre(0, 3));
  EXPECT_THAT(Starts(INT32_MAX), ElementsAre(0, 3));
  // A negative start is read as the first page's start, giving its 3 pictures.
  EXPECT_EQ(list.ImagesOnPage(-4, INT32_MAX), 3);
}

// --- observer ---------------------------------------------------------------

class RecordingObserver : public TImageGalleryListObserver {
 public:
  // Each call appends one token, with begin calls carrying their indices and end calls a closing
  // mark, so a test can compare the whole sequence in order.
  void BeginBulkChange() override { events.push_back("bulk{"); }
  void EndBulkChange() override { events.push_back("}bulk"); }
  void BeginInsertLines(int first, int last) override {
    events.push_back("ins " + std::to_string(first) + ".." + std::to_string(last));
  }
  void EndInsertLines() override { events.push_back("ins."); }
  void BeginRemoveLines(int first, int last) override {
    events.push_back("rem " + std::to_string(first) + ".." + std::to_string(last));
  }
  void EndRemoveLines() override { events.push_back("rem."); }
  void BeginMoveLine(int from, int to) override {
    events.push_back("mov " + std::to_string(from) + ">" + std::to_string(to));
  }
  void EndMoveLine() override { events.push_back("mov."); }
  std::vector<std::string> events;
};

TEST_F(ListFixture, ObserverHearsSingleChangesAndOneBracketPerBulkChange) {
  RecordingObserver observer;
  list.SetObserver(&observer);
  Build("PP");
  list.InsertSeparator(1);
  list.Move(0, 2);
  list.Delete(1);
  EXPECT_THAT(observer.events, ElementsAre("ins 0..0", "ins.", "ins 1..1", "ins.", "ins 1..1",
                                           "ins.", "mov 0>2", "mov.", "rem 1..1", "rem."));

  observer.events.clear();
  list.BeginUpdate();
  list.SortEntries(skComment);  // nests inside the outer bracket
  list.InsertSeparator(0);
  list.EndUpdate();
  list.EndUpdate();  // unbalanced end is ignored
  list.Clear();
  // The sort and the insert inside BeginUpdate give one bracket and no single-line events, the
  // extra EndUpdate adds nothing, and Clear is expected to report itself as one bracket rather
  // than as removed lines.
  EXPECT_THAT(observer.events, ElementsAre("bulk{", "}bulk", "bulk{", "}bulk"));
  // The observer is local to the test body while the list lives on in the fixture, so it is
  // detached before it goes out of scope.
  list.SetObserver(nullptr);
}

TEST_F(ListFixture, MoveKeepsTheOrderOfOtherLines) {
  Build("PPPP");
  // Move takes the entry out and puts it in at the target, shifting the lines between: p3 from 3
  // to 1 pushes p1 and p2 down by one.
  list.Move(3, 1);
  EXPECT_THAT(Texts(), ElementsAre("p0.jpg", "p3.jpg", "p1.jpg", "p2.jpg"));
  list.Move(0, 3);
  EXPECT_THAT(Texts(), ElementsAre("p3.jpg", "p1.jpg", "p2.jpg", "p0.jpg"));
  list.Exchange(0, 2);
  EXPECT_THAT(Texts(), ElementsAre("p2.jpg", "p1.jpg", "p3.jpg", "p0.jpg"));
}

// --- ordering ---------------------------------------------------------------

// The sort as its steps read, moving entries one by one: the reference the
// list's faster version must match exactly.
void ReferenceSort(std::vector<std::pair<std::string, int>>& v, int lo, int hi) {
  if (lo >= hi) return;
  // The pivot is the middle entry of the range, e.g. lo 0 and hi 4 give m = 2; its key is copied
  // because the moves below shift entries.
  const int m = (lo + hi) / 2;
  const std::string pivot = v[m].first;
  // e always holds the pivot's current index.
  int e = m;
  auto move = [&](int from, int to) {
    auto entry = v[from];
    v.erase(v.begin() + from);
    v.insert(v.begin() + to, entry);
  };
  // Scanning leftwards, a larger entry is erased (the pivot slides to e - 1) and inserted at e,
  // just right of the pivot, so --e finds the pivot again. Entries moved later land before those
  // moved earlier, so their old order is kept. Example b a c: pivot a, e = 1; b moves to give a b
  // c and e = 0.
  for (int d = m - 1; d >= lo; --d) {
    if (v[d].first > pivot) {
      move(d, e);
      --e;
    }
  }
  // Scanning rightwards, a smaller entry is inserted at e, just left of the pivot, which moves to
  // e + 1; the entries between shift right by one, so c + 1 is still the next unread entry.
  // Entries equal to the pivot never move, which keeps the sort stable.
  for (int c = m + 1; c <= hi; ++c) {
    if (v[c].first < pivot) {
      move(c, e);
      ++e;
    }
  }
  // Ranges of fewer than two entries are not recursed into.
  if (lo < e - 1) ReferenceSort(v, lo, e - 1);
  if (e + 1 < hi) ReferenceSort(v, e + 1, hi);
}

TEST_F(ListFixture, SortMatchesTheMovingQuicksortAndIsStable) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    list.Clear();
    // The fixed seed makes the 20 rounds repeatable; n runs from 1 to 60, and all entries share
    // one file so only the comment decides the order.
    const int n = 1 + static_cast<int>(random() % 60);
    std::vector<std::pair<std::string, int>> expected;
    const std::string shared = Picture("same.jpg");
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(list.AddFile(shared), i);
      // Few distinct keys, so that equal keys are common.
      std::string comment(1, static_cast<char>('a' + random() % 4));
      // Items gives a pointer through which the test edits the entry in place.
      list.Items(i)->Comment = comment;
      list.Items(i)->Number = i;  // identifies the entry
      expected.emplace_back(comment, i);
    }
    ReferenceSort(expected, 0, n - 1);
    list.SortEntries(skComment);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(list.Items(i)->Number, expected[i].second) << "round " << round << " at " << i;
    }
    for (int i = 1; i < n; ++i) {  // stable: equal keys in their old order
      if (list.Items(i)->Comment == list.Items(i - 1)->Comment) {
        ASSERT_LT(list.Items(i - 1)->Number, list.Items(i)->Number);
      }
    }
    list.SortEntries(skComment);  // a second sort changes nothing
    for (int i = 0; i < n; ++i) ASSERT_EQ(list.Items(i)->Number, expected[i].second);
  }
}

TEST_F(ListFixture, TextKeysIgnoreCase) {
  ASSERT_GE(list.AddFile(Picture("x/Beta/one.JPG")), 0);
  ASSERT_GE(list.AddFile(Picture("y/alpha/two.gif")), 0);
  ASSERT_GE(list.AddFile(Picture("z/ALPHA/three.bmp")), 0);
  list.SortEntries(skFolderName);
  // By folder name, alpha and ALPHA compare equal ignoring case, so two.gif stays ahead of
  // three.bmp in the order they were added, and Beta follows.
  EXPECT_THAT(Texts(), ElementsAre("two.gif", "three.bmp", "one.JPG"));
  list.SortEntries(skFileType);
  // By type the keys are bmp, gif and JPG; by folder path the x, y and z folders put the entries
  // back in the order they were added.
  EXPECT_THAT(Texts(), ElementsAre("three.bmp", "two.gif", "one.JPG"));
  list.SortEntries(skFolderPath);
  EXPECT_THAT(Texts(), ElementsAre("one.JPG", "two.gif", "three.bmp"));
}

TEST_F(ListFixture, SizeSortMeasuresOnceAndPutsMissingFilesFirst) {
  const std::string big = Picture("big.jpg", std::string(300, 'x'));
  const std::string small = Picture("small.jpg", "ab");
  const std::string gone = Picture("gone.jpg", std::string(50, 'x'));
  list.AddFile(big);
  list.AddFile(small);
  list.AddFile(gone);
  std::filesystem::remove(gone);
  list.SortEntries(skFileSize);
  // The removed file gets size -1 and so sorts before every measured file; small (2 bytes) comes
  // before big (300 bytes).
  EXPECT_THAT(Texts(), ElementsAre("gone.jpg", "small.jpg", "big.jpg"));
  EXPECT_EQ(list.Items(0)->FileSize, -1);
  EXPECT_EQ(list.Items(2)->FileSize, 300);

  // Known sizes are kept: growing a file on disk does not reorder.
  dir.Write("small.jpg", std::string(1000, 'x'));
  // small.jpg now has 1000 bytes, more than big.jpg, yet keeps its place because its size from the
  // first sort is reused.
  list.SortEntries(skFileSize);
  EXPECT_THAT(Texts(), ElementsAre("gone.jpg", "small.jpg", "big.jpg"));
}

TEST_F(ListFixture, DateSortReadsFileDates) {
  const std::string older = Picture("older.jpg");
  const std::string newer = Picture("newer.jpg");
  ASSERT_TRUE(SetFileDateOf(older, EncodeDateTime(2001, 5, 1, 12)));
  ASSERT_TRUE(SetFileDateOf(newer, EncodeDateTime(2010, 5, 1, 12)));
  list.AddFile(newer);
  list.AddFile(older);
  // The newer file was added first, so the sort has to swap the two to pass.
  list.SortEntries(skFileDate);
  EXPECT_THAT(Texts(), ElementsAre("older.jpg", "newer.jpg"));
  EXPECT_GT(list.Items(0)->FileDate, 0);
}

TEST_F(ListFixture, ListCommandsDropSeparatorsFirst) {
  Build("SPPSP");
  list.Reverse();
  // From SPPSP only p0, p1 and p2 remain, reversed; both separators are gone.
  EXPECT_THAT(Texts(), ElementsAre("p2.jpg", "p1.jpg", "p0.jpg"));
  list.InsertSeparator(1);
  // The separator put in at 1 is dropped again, leaving the three pictures.
  list.SortByKey(skFolderPath);
  EXPECT_EQ(list.Count(), 3);
  ASSERT_GE(list.AddFile(Picture("B.jpg")), 0);
  ASSERT_GE(list.AddFile(Picture("a.jpg")), 0);
  list.InsertSeparator(0);
  list.SortByDisplayName();
  // a.jpg sorts before B.jpg ignoring case, and the separator at 0 is dropped, so all five lines
  // are pictures.
  EXPECT_THAT(Texts(), ElementsAre("a.jpg", "B.jpg", "p0.jpg", "p1.jpg", "p2.jpg"));
  EXPECT_EQ(list.ImageCount(), 5);
}

TEST_F(ListFixture, SplitByFoldersPutsASeparatorBeforeEachFolder) {
  list.AddFile(Picture("B/1.jpg"));
  list.AddFile(Picture("A/1.jpg"));
  list.InsertSeparator(1);
  list.AddFile(Picture("B/2.jpg"));
  list.AddFile(Picture("A/2.jpg"));
  // The separator at 1 is removed first; pictures are grouped by folder with A before B, keep
  // their order within a folder, and each group is preceded by a separator, giving 4 pictures and
  // 2 separators.
  list.SplitByFolders();
  ASSERT_EQ(list.Count(), 6);
  EXPECT_TRUE(list.IsSeparator(0));
  EXPECT_EQ(list.Items(1)->FileName, dir.File("A/1.jpg"));
  EXPECT_EQ(list.Items(2)->FileName, dir.File("A/2.jpg"));
  EXPECT_TRUE(list.IsSeparator(3));
  EXPECT_EQ(list.Items(4)->FileName, dir.File("B/1.jpg"));
  EXPECT_EQ(list.Items(5)->FileName, dir.File("B/2.jpg"));

  list.Clear();
  list.SplitByFolders();  // nothing to split: no separator either
  EXPECT_EQ(list.Count(), 0);
}

// --- gallery names ----------------------------------------------------------

TEST_F(ListFixture, PrepareNamesMakesNamesUniqueIgnoringCase) {
  list.AddFile(Picture("a/Sunset.JPG"));
  list.AddFile(Picture("b/sunset.jpg"));
  // Names are compared ignoring case, so sunset.jpg collides with Sunset.JPG and gets suffix _1;
  // thumbnail names are always lower case.
  ASSERT_TRUE(list.PrepareNames(false, 20));
  EXPECT_EQ(list.Items(0)->ImageName, "Sunset.JPG");
  EXPECT_EQ(list.Items(1)->ImageName, "sunset_1.jpg");
  EXPECT_EQ(list.Items(0)->ThumbName, "sunset_thumb.jpg");
  EXPECT_EQ(list.Items(1)->ThumbName, "sunset_1_thumb.jpg");

  ASSERT_TRUE(list.PrepareNames(true, 20));  // kept names are not made unique
  EXPECT_EQ(list.Items(0)->ImageName, "Sunset.JPG");
  EXPECT_EQ(list.Items(1)->ImageName, "sunset.jpg");
  // With kept image names only the thumbnails are made unique, and their number goes after _thumb.
  EXPECT_EQ(list.Items(1)->ThumbName, "sunset_thumb_1.jpg");
}

TEST_F(ListFixture, PrepareNamesSkipsNamesAlreadyTaken) {
  list.AddFile(Picture("a.jpg"));
  list.AddFile(Picture("a_1.jpg"));
  list.AddFile(Picture("a.gif"));  // differs only in extension
  list.AddFile(Picture("x/A.bmp"));
  ASSERT_TRUE(list.PrepareNames(false, 20));
  EXPECT_EQ(list.Items(0)->ImageName, "a.jpg");
  EXPECT_EQ(list.Items(1)->ImageName, "a_1.jpg");
  // Bases are compared without extension, so a.gif collides with a.jpg; a_1 is taken by a_1.jpg,
  // so it becomes a_2.gif.
  EXPECT_EQ(list.Items(2)->ImageName, "a_2.gif");
  // A.bmp keeps its upper-case base while the count runs on to 3; its thumbnail is lower-cased.
  EXPECT_EQ(list.Items(3)->ImageName, "A_3.bmp");
  EXPECT_EQ(list.Items(3)->ThumbName, "a_3_thumb.jpg");
}

TEST_F(ListFixture, PrepareNamesWithAMask) {
  list.AddFile(Picture("trip/Beach.JPG"));
  list.AddFile(Picture("trip/sea.gif"));
  list.RenameMask = "img-%4c";
  ASSERT_TRUE(list.PrepareNames(false, 20));
  // The counter starts at 1 and is padded to four digits; the extension comes from the picture,
  // lower-cased, and the thumbnail builds on the new name.
  EXPECT_EQ(list.Items(0)->ImageName, "img-0001.jpg");
  EXPECT_EQ(list.Items(1)->ImageName, "img-0002.gif");
  EXPECT_EQ(list.Items(1)->ThumbName, "img-0002_thumb.jpg");

  list.RenameMask = "%f";  // every picture gets the same base name
  ASSERT_TRUE(list.PrepareNames(false, 20));
  EXPECT_EQ(list.Items(0)->ImageName, "trip.jpg");
  EXPECT_EQ(list.Items(1)->ImageName, "trip_1.gif");

  list.RenameMask = "../../%n";  // must not lead out of the gallery
  ASSERT_TRUE(list.PrepareNames(false, 20));
  EXPECT_EQ(list.Items(0)->ImageName.find('/'), std::string::npos);
  // "../../Beach" becomes "___.._Beach": each slash turns into "_", and the dots at the very start
  // do too, while the two inner dots stay.
  EXPECT_EQ(list.Items(0)->ImageName, "___.._Beach.jpg");  // never a hidden file either

  list.RenameMask = ".%4c";
  ASSERT_TRUE(list.PrepareNames(false, 20));
  EXPECT_EQ(list.Items(0)->ImageName, "_0001.jpg");
  EXPECT_EQ(list.Items(0)->ThumbName, "_0001_thumb.jpg");
}

// The gallery is written into the picture folder: no name of the run may
// land on a picture of the list.
TEST_F(ListFixture, PrepareNamesNeverTargetsAPictureOfTheList) {
  const std::string folder = dir.File("pics") + "/";
  list.AddFile(Picture("pics/a.jpg"));
  list.AddFile(Picture("pics/a_thumb.jpg"));
  list.AddFile(Picture("pics/b1.bmp"));
  list.AddFile(Picture("pics/b1.jpg"));
  TNameTargets targets;
  targets.ThumbFolder = folder;
  // Kept location: the thumbnail of a.jpg must not replace a_thumb.jpg.
  ASSERT_TRUE(list.PrepareNames(true, 20, targets));
  // Thumbnails go into the pictures' own folder, where a_thumb.jpg is a listed picture, so a.jpg's
  // thumbnail takes a_thumb_1.jpg.
  EXPECT_EQ(list.Items(0)->ThumbName, "a_thumb_1.jpg");
  EXPECT_EQ(list.Items(1)->ThumbName, "a_thumb_thumb.jpg");

  // Copied into the same folder with conversion: the JPEG of b1.bmp must
  // not replace b1.jpg, which is copied onto itself and so left alone.
  targets.ImageFolder = dir.Path().string() + "/./pics";  // another spelling
  targets.ThumbFolder = dir.File("thumbs") + "/";
  targets.ConvertWebIncompatible = true;
  // The image folder spelled with "/./" is treated as the pictures' folder. With conversion on,
  // b1.bmp would become b1.jpg, a listed picture, so it takes b1_1.jpg, while b1.jpg itself keeps
  // its name.
  ASSERT_TRUE(list.PrepareNames(false, 20, targets));
  EXPECT_EQ(list.Items(0)->ImageName, "a.jpg");
  EXPECT_EQ(list.Items(2)->ImageName, "b1_1.jpg");
  EXPECT_EQ(list.Items(3)->ImageName, "b1.jpg");

  // A picture that may be reduced is written as JPEG: not onto itself.
  targets.MayReduce = true;
  ASSERT_TRUE(list.PrepareNames(false, 20, targets));
  // These targets still carry the folder and conversion setting from the run above. Now a.jpg may
  // be rewritten too, so it moves to a_1.jpg, and the checks below expect four distinct names,
  // none already in the folder.
  EXPECT_EQ(list.Items(0)->ImageName, "a_1.jpg");
  std::set<std::string> names;
  for (int i = 0; i < list.Count(); ++i) names.insert(list.Items(i)->ImageName);
  EXPECT_EQ(names.size(), 4u);
  for (const std::string& name : names) EXPECT_FALSE(FileExists(folder + name)) << name;
}

TEST_F(ListFixture, PrepareNamesKeepsPicturesAndThumbnailsApartInOneFolder) {
  list.AddFile(Picture("p/a.jpg"));
  list.AddFile(Picture("q/a_thumb.jpg"));
  TNameTargets targets;
  targets.ImageFolder = targets.ThumbFolder = dir.File("out") + "/";
  ASSERT_TRUE(list.PrepareNames(false, 20, targets));
  EXPECT_EQ(list.Items(0)->ThumbName, "a_thumb.jpg");
  // With one folder for both, a.jpg's thumbnail takes a_thumb.jpg first, so the picture
  // a_thumb.jpg is renamed rather than overwritten.
  EXPECT_EQ(list.Items(1)->ImageName, "a_thumb_1.jpg");
  EXPECT_NE(list.Items(1)->ThumbName, list.Items(0)->ThumbName);
}

TEST_F(ListFixture, PrepareNamesStayWithin255BytesAndUnique) {
  // "ab", 124 times the two bytes of "é", ".jpg": 254 bytes, and its
  // thumbnail name would be 260.
  std::string longName = "ab";
  for (int i = 0; i < 124; ++i) longName += "\xC3\xA9";
  longName += ".jpg";
  list.AddFile(Picture("x/" + longName));
  list.AddFile(Picture("y/" + longName));
  for (bool keep : {false, true}) {
    ASSERT_TRUE(list.PrepareNames(keep, 20));
    const TImageGalleryItem& a = *list.Items(0);
    const TImageGalleryItem& b = *list.Items(1);
    for (const std::string& name : {a.ImageName, a.ThumbName, b.ImageName, b.ThumbName}) {
      EXPECT_LE(name.size(), 255u) << name;
      // Cut before a whole character, never inside one.
      EXPECT_EQ(name.find("\xC3_"), std::string::npos) << name;
      EXPECT_EQ(name.find("\xC3."), std::string::npos) << name;
    }
    // Kept names: the second thumbnail's suffix falls inside an "é".
    if (keep) { EXPECT_TRUE(b.ThumbName.ends_with("\xC3\xA9_1.jpg")) << b.ThumbName; }
    EXPECT_NE(a.ThumbName, b.ThumbName);
    // Kept names are the same for both pictures; made-up names differ.
    EXPECT_NE(a.ImageName == b.ImageName, !keep);
  }
}

TEST_F(ListFixture, PrepareNamesNumbersPicturesAndCountsEmptyPages) {
  Build("PPPSSP");
  std::filesystem::remove(list.Items(1)->FileName);  // a picture that has gone
  // With one picture per page, each picture and the separators' pages get their own page numbers;
  // the removed picture still holds page 2, but no number, so numbers run 1, 2, 3.
  ASSERT_TRUE(list.PrepareNames(false, 1));
  EXPECT_EQ(list.Items(0)->Number, 1);
  EXPECT_EQ(list.Items(0)->PageNo, 1);
  EXPECT_EQ(list.Items(1)->Number, 0);  // skipped, untouched
  EXPECT_EQ(list.Items(1)->FileSize, 0);
  EXPECT_EQ(list.Items(2)->Number, 2);
  EXPECT_EQ(list.Items(2)->PageNo, 3);
  EXPECT_EQ(list.Items(5)->Number, 3);
  EXPECT_EQ(list.Items(5)->PageNo, 5);  // the empty page between the separators counts
  EXPECT_EQ(list.Items(3)->ImageName, "");

  TImageGalleryList empty;
  EXPECT_TRUE(empty.PrepareNames(false, 20));
}

TEST_F(ListFixture, PrepareNamesScalesWithManyEqualNames) {
  // Each picture's name a new suffix of one shared base: quadratic probing
  // would make this slow; the counts stay exact.
  const std::string shared = Picture("img.jpg");
  for (int i = 0; i < 3000; ++i) ASSERT_GE(list.AddFile(shared), 0);
  // All 3000 pictures fit one page; names run from img.jpg to img_2999.jpg.
  ASSERT_TRUE(list.PrepareNames(false, INT32_MAX));
  EXPECT_EQ(list.Items(0)->ImageName, "img.jpg");
  EXPECT_EQ(list.Items(2999)->ImageName, "img_2999.jpg");
  EXPECT_EQ(list.Items(2999)->ThumbName, "img_2999_thumb.jpg");
}

}  // namespace
}  // namespace zelvora
