/*
 * Runs TGenerationRun end to end against a TScriptedHost, which answers overwrite questions from a
 * script and records states, messages and progress, and a TTestFileSystem, which records every
 * write below the output folder and can fail a chosen target, fill the disk or report unknown free
 * space. Each test fills a TImageGalleryList and a TGallerySet, calls Execute through the fixture
 * and then checks the order of writes, the bytes and sizes on disk, the items' fields, the bars
 * and the host's record. The file system's BeforeWrite hook and the host's OnEvents hook let a
 * test call Freeze, Abort or Continue at a chosen point of a run. Further tests cover worker
 * threads, the real file system, the BMP size helper, the modern page style, unreadable pictures,
 * and conversion decided by what a file holds.
 */
#include "generation/GenerationRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "html/HtmlHelpers.h"
#include "imaging/ImageLoader.h"
#include "publish/GalleryCheck.h"
#include "support/FormatTools.h"
#include "support/PictureWriters.h"
#include "support/TestFileSystem.h"
#include "support/TestSupport.h"
#include "texts/InterfaceTexts.h"
#include "texts/LanguageFile.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::TempDir;
using test::TTestFileSystem;

// Answers the run's questions from a script and records what it was told.
class TScriptedHost : public IRunHost {
 public:
  // SetRunState adds a state only when it differs from the last one, so a paused run reads
  // Running, Paused, Running, Done with no repeats.
  std::vector<TRunState> States;
  std::vector<TRunMessage> Kinds;
  std::vector<std::string> Captions, Texts;
  // The last position and maximum reported for each bar; Shown keeps the whole history so a test
  // can check that a bar never goes back.
  std::map<TProgressBar, int> Position, Maximum;
  std::map<TProgressBar, std::vector<std::pair<int, int>>> Shown;  // every (position, maximum)
  // The nth question gets Replies[n-1]; once there are more questions than replies, the answer is
  // Closed.
  std::vector<TOverwriteReply> Replies;  // used in order; Closed when they run out
  std::vector<std::string> Asked;
  // Called from ProcessEvents. When waiting is true the run is paused and waits for the user, so a
  // test frees space, continues or aborts from here.
  std::function<void(bool waiting)> OnEvents;

  void SetProgress(TProgressBar bar, int position, int maximum) override {
    Position[bar] = position;
    Maximum[bar] = maximum;
    Shown[bar].emplace_back(position, maximum);
  }
  // A host without a hook ignores event processing, so a paused run whose test sets no hook is
  // never continued from here.
  void ProcessEvents(bool waiting) override {
    if (OnEvents) OnEvents(waiting);
  }
  void SetRunState(TRunState state) override {
    if (States.empty() || States.back() != state) States.push_back(state);
  }
  void ShowMessage(TRunMessage kind, const std::string& caption,
                   const std::string& text) override {
    Kinds.push_back(kind);
    Captions.push_back(caption);
    Texts.push_back(text);
  }
  // The text is recorded before the reply is chosen, so Asked.size() is the number of this
  // question; with two replies, the third question gets Closed.
  TOverwriteReply AskOverwrite(const std::string& path, const std::string&,
                               const std::string& text) override {
    Asked.push_back(text);
    if (Asked.size() > Replies.size()) return TOverwriteReply::Closed;
    return Replies[Asked.size() - 1];
  }
};

// The members are initialised in declaration order, so host and fs exist before run's constructor
// receives them. Moving run above them would hand it objects that are not yet built.
class GenerationRunTest : public ::testing::Test {
 protected:
  // A 2 x 2 table puts four thumbnails on a page, so the small lists of most tests fit on
  // page1.html.
  GenerationRunTest() : run(host, fs) {
    source = dir.File("src") + "/";
    output = dir.File("out") + "/";
    options.OutputFolder = output;
    options.ThumbTableRowCount = 2;
    options.ThumbTableColumnCount = 2;
  }

  // Writes the picture under src/ and appends it to the list; a negative index from AddFile fails
  // the test, but the path is still returned.
  std::string AddPicture(const std::string& name, const std::string& bytes) {
    std::string path = dir.Write("src/" + name, bytes);
    EXPECT_GE(list.AddFile(path), 0) << name;
    return path;
  }
  std::string AddJpeg(const std::string& name, int width = 200, int height = 150) {
    return AddPicture(name, test::MakeJpeg(test::MakePhotoLikePicture(width, height)));
  }
  std::string AddBmp(const std::string& name, int width = 120, int height = 80) {
    return AddPicture(name, test::MakeBmp(test::MakeTestPattern(width, height)));
  }

  // The parameters are derived afresh from options on each call, so changes made to options
  // between runs take effect; the second overload lets a test change the parameters themselves.
  TRunOutcome Run() { return run.Execute(list, options, ParamsForOptions(options)); }
  TRunOutcome Run(const TGenerationParams& params) {
    return run.Execute(list, options, params);
  }

  // Paths relative to out/, in the order the run wrote them through fs; copies of files in other
  // folders do not appear.
  std::vector<std::string> Written() const { return fs.WrittenBelow(dir.File("out")); }
  // Looks at the real disk, not at fs's record, so files left from an earlier run count too.
  bool OutputHas(const std::string& name) const { return FileExists(output + name); }

  TempDir dir;
  std::string source, output;
  TScriptedHost host;
  TTestFileSystem fs;
  TGenerationRun run;
  TGallerySet options;
  TImageGalleryList list;
};

// An album run's bars run once over the whole tree: neither goes back
// when the next album starts, and both end full.
TEST_F(GenerationRunTest, AlbumBarsNeverGoBack) {
  // Five pictures spread over the root, x, y and y/z, so the folder albums split the run into
  // several parts.
  for (const char* name : {"a.jpg", "x/b.jpg", "x/c.jpg", "y/d.jpg", "y/z/e.jpg"}) AddJpeg(name, 60, 40);
  options.Albums = TAlbums::Folders;
  options.SourceFolder = source;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  // For each bar the maximum stays what it was at the first report, positions never decrease, and
  // the last position equals the maximum.
  for (const TProgressBar bar : {TProgressBar::Thumbnails, TProgressBar::Pages}) {
    SCOPED_TRACE(bar == TProgressBar::Thumbnails ? "thumbnails" : "pages");
    const std::vector<std::pair<int, int>>& shown = host.Shown[bar];
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 1; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].second, shown[0].second) << i;
      EXPECT_GE(shown[i].first, shown[i - 1].first) << i;
    }
    EXPECT_EQ(shown.back().first, shown.back().second);
  }
}

TEST_F(GenerationRunTest, ThreePicturesOnTwoByTwoWriteEveryFileInOrder) {
  const std::string first = AddJpeg("a.jpg");
  AddJpeg("b.jpg");
  AddJpeg("c.jpg");
  // Gives the source a known time so the copy's time can be compared with it.
  const TDateTime sourceDate = EncodeDateTime(2020, 5, 17, 12, 30, 0);
  ASSERT_TRUE(SetFileDateOf(first, sourceDate));

  EXPECT_EQ(Run(), TRunOutcome::Done);
  // Each picture's thumbnail comes right before its copy; the image pages follow, then the
  // thumbnail page, the index, the list file and the options file.
  EXPECT_THAT(Written(),
              ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg", "thumbnails/b_thumb.jpg",
                          "images/b.jpg", "thumbnails/c_thumb.jpg", "images/c.jpg",
                          "image1.html", "image2.html", "image3.html", "page1.html", "index.html",
                          "ImageIndex.igl", "GalleryOptions.gof"));
  // One step per picture on the thumbnail bar; the page bar's 5 counts three image pages, one
  // thumbnail page and the index.
  EXPECT_EQ(host.Maximum[TProgressBar::Thumbnails], 3);
  EXPECT_EQ(host.Position[TProgressBar::Thumbnails], 3);
  EXPECT_EQ(host.Maximum[TProgressBar::Pages], 5);
  EXPECT_EQ(host.Position[TProgressBar::Pages], 5);
  EXPECT_THAT(host.States, ElementsAre(TRunState::Running, TRunState::Done));
  EXPECT_TRUE(host.Texts.empty());
  EXPECT_EQ(run.GalleryStartPage(), output + "index.html");

  // A plain copy is the source byte for byte, with the source's time.
  EXPECT_EQ(test::ReadFileBytes(output + "images/a.jpg"), test::ReadFileBytes(first));
  // TDateTime counts in days, so 1.0 / 86400 allows one second of difference.
  EXPECT_NEAR(FileDateOf(output + "images/a.jpg"), sourceDate, 1.0 / 86400);

  // 200 x 150 fits the 100 x 100 box as 100 x 75, framed and shadowed.
  const TImageGalleryItem* a = list.Items(0);
  EXPECT_EQ(a->ImageWidth, 200);
  EXPECT_EQ(a->ImageHeight, 150);
  // The 100 x 75 picture plus 9 pixels in each direction for the frame and shadow gives 109 x 84,
  // and the file on disk has the same size.
  EXPECT_EQ(a->ThumbWidth, 109);
  EXPECT_EQ(a->ThumbHeight, 84);
  EXPECT_EQ(a->ThumbFileSize, FileSizeOf(output + "thumbnails/a_thumb.jpg"));
  auto thumb = LoadImageFile(output + "thumbnails/a_thumb.jpg");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->Width(), 109);
  EXPECT_EQ(thumb->Height(), 84);

  // The list file carries a generator line and the full source path of each picture, so it can be
  // imported again.
  const std::string igl = test::ReadFileBytes(output + "ImageIndex.igl");
  EXPECT_THAT(igl, HasSubstr("Generator=\"Zelvora\" http://www.zelvora.example/\r\n"));
  EXPECT_THAT(igl, HasSubstr(first));
  // The options file must equal SaveToText's output byte for byte.
  std::string gof;
  ASSERT_TRUE(options.SaveToText(gof));
  EXPECT_EQ(test::ReadFileBytes(output + "GalleryOptions.gof"), gof);
}

// An options file may hold a row count of 0; the run must page the list as
// the page writers do (at least one row), or pages and their links disagree.
TEST_F(GenerationRunTest, RowCountBelowOneIsPagedLikeThePageWriters) {
  AddJpeg("a.jpg");
  AddJpeg("b.jpg");
  AddJpeg("c.jpg");
  options.ThumbTableRowCount = 0;  // one row of two columns per page

  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(list.Items(2)->PageNo, 2);
  EXPECT_TRUE(FileExists(output + "page2.html"));
  EXPECT_FALSE(FileExists(output + "page3.html"));
  // 0 + 2 + 3 + 1 = 6: no frameset page, two thumbnail pages, three pictures and the index. Paging
  // by two gives picture three the number 2 page.
  EXPECT_EQ(host.Maximum[TProgressBar::Pages], 0 + 2 + 3 + 1);
}

TEST_F(GenerationRunTest, FramesPutTheIndexBesideTheFrameset) {
  AddJpeg("a.jpg");
  options.Framed_ThumbTablePage = true;
  EXPECT_EQ(Run(), TRunOutcome::Done);
  // The framed gallery writes pageindex.html after the thumbnail page; index.html, written last
  // among the pages, holds the frameset and stays the start page.
  EXPECT_THAT(Written(), ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg", "image1.html",
                                     "page1.html", "pageindex.html", "index.html",
                                     "ImageIndex.igl", "GalleryOptions.gof"));
  // One picture, one thumbnail page, the extra pageindex.html and the index make 4.
  EXPECT_EQ(host.Maximum[TProgressBar::Pages], 1 + 1 + 1 + 1);
  EXPECT_EQ(run.GalleryStartPage(), output + "index.html");
  EXPECT_THAT(test::ReadFileBytes(output + "index.html"), HasSubstr("<frameset"));
}

TEST_F(GenerationRunTest, BmpIsConvertedToJpegWithItsFileDate) {
  const std::string bmp = AddBmp("scan.bmp");
  const TDateTime sourceDate = EncodeDateTime(2019, 1, 2, 3, 4, 5);
  ASSERT_TRUE(SetFileDateOf(bmp, sourceDate));
  EXPECT_EQ(Run(), TRunOutcome::Done);

  const TImageGalleryItem* item = list.Items(0);
  // The converted copy takes the .jpg extension, FileSize becomes the converted file's size, and
  // the date goes from source to item to copy.
  EXPECT_EQ(item->ImageName, "scan.jpg");
  const std::string copy = test::ReadFileBytes(output + "images/scan.jpg");
  ASSERT_GE(copy.size(), 2u);
  EXPECT_EQ(copy.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(item->FileSize, static_cast<std::int64_t>(copy.size()));
  EXPECT_NEAR(FileDateOf(output + "images/scan.jpg"), item->FileDate, 1.0 / 86400);
  EXPECT_NEAR(item->FileDate, sourceDate, 1.0 / 86400);
  EXPECT_TRUE(OutputHas("image1.html"));
  EXPECT_FALSE(OutputHas("images/scan.bmp"));
}

TEST_F(GenerationRunTest, BmpWithoutConversionIsCopiedAndGetsNoImagePage) {
  const std::string bmp = AddBmp("scan.bmp");
  // With conversion off the BMP is copied as it is and gets no image page; the thumbnail page
  // links the copy directly.
  options.ConvertWebIncompatibleImagesToJPEG = false;
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(list.Items(0)->ImageName, "scan.bmp");
  EXPECT_EQ(test::ReadFileBytes(output + "images/scan.bmp"), test::ReadFileBytes(bmp));
  EXPECT_FALSE(OutputHas("image1.html"));
  EXPECT_THAT(test::ReadFileBytes(output + "page1.html"), HasSubstr("images/scan.bmp"));
  // The total of 3 still counts the picture, though it has no image page of its own.
  EXPECT_EQ(host.Maximum[TProgressBar::Pages], 0 + 1 + 1 + 1);
  // A picture without a page of its own still moves the bar to its end.
  EXPECT_EQ(host.Position[TProgressBar::Pages], 3);
}

TEST_F(GenerationRunTest, KeptLocationCopiesAndReducesNothing) {
  AddJpeg("a.jpg", 800, 500);
  AddBmp("b.bmp");
  // Keeping the pictures where they are means no images folder at all, so the size limits below
  // change nothing and the BMP keeps its name.
  options.KeepLocationOfImages = true;
  options.Image_LimitWebPageImageSize = true;
  options.Image_ResizeSrcImages = true;  // as an options file may say
  options.Image_MaxWidth = 640;
  options.Image_MaxHeight = 600;
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_FALSE(DirectoryExists(output + "images"));
  for (const std::string& name : Written()) EXPECT_THAT(name, ::testing::Not(HasSubstr("images/")));
  EXPECT_EQ(list.Items(0)->ImageWidth, 800);
  EXPECT_EQ(list.Items(0)->ImageHeight, 500);
  EXPECT_EQ(list.Items(1)->ImageName, "b.bmp");
}

// 800 x 500 into a 640 x 600 box is bound by width: 640 / 800 = 0.8, giving 640 x 400 for the file
// and the item.
TEST_F(GenerationRunTest, LargePictureIsReducedOnlyWhenResizingIsOn) {
  const std::string big = AddJpeg("big.jpg", 800, 500);
  options.Image_LimitWebPageImageSize = true;
  options.Image_MaxWidth = 640;
  options.Image_MaxHeight = 600;

  options.Image_ResizeSrcImages = true;
  EXPECT_EQ(Run(), TRunOutcome::Done);
  auto reduced = LoadImageFile(output + "images/big.jpg");
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->Width(), 640);
  EXPECT_EQ(reduced->Height(), 400);
  EXPECT_EQ(list.Items(0)->ImageWidth, 640);
  EXPECT_EQ(list.Items(0)->ImageHeight, 400);

  // The second run finds the reduced copy already there. The single Yes lets it be replaced, after
  // which the copy is the source byte for byte at 800 x 500.
  options.Image_ResizeSrcImages = false;
  host.Replies = {TOverwriteReply::Yes};
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(test::ReadFileBytes(output + "images/big.jpg"), test::ReadFileBytes(big));
  EXPECT_EQ(list.Items(0)->ImageWidth, 800);
  EXPECT_EQ(list.Items(0)->ImageHeight, 500);
}

// A width limit of 0 with resizing on still resamples the GIF, at its own 30 x 20, and writes it
// as a JPEG under a new name with no GIF copy left.
TEST_F(GenerationRunTest, WidthLimitOfZeroResamplesEveryPictureToItsOwnSize) {
  AddPicture("logo.gif", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(30, 20, 16))));
  options.Image_LimitWebPageImageSize = true;
  options.Image_ResizeSrcImages = true;
  options.Image_MaxWidth = 0;
  options.Image_MaxHeight = 600;
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(list.Items(0)->ImageName, "logo.jpg");
  auto copy = LoadImageFile(output + "images/logo.jpg");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Width(), 30);
  EXPECT_EQ(copy->Height(), 20);
  EXPECT_FALSE(OutputHas("images/logo.gif"));
}

// Setup makes a first gallery of three pictures, then overwrites each copy by hand so it differs
// from what the run wrote. Clearing fs.Written makes Written() show only the test's own run.
class OverwriteTest : public GenerationRunTest {
 protected:
  void SetUp() override {
    AddJpeg("a.jpg");
    AddJpeg("b.jpg");
    AddJpeg("c.jpg");
    ASSERT_EQ(Run(), TRunOutcome::Done);
    for (const char* name : {"a", "b", "c"})
      dir.Write(std::string("out/images/") + name + ".jpg", "old copy");
    fs.Written.clear();
  }
  std::string Copy(const char* name) {
    return test::ReadFileBytes(output + "images/" + name + ".jpg");
  }
};

// A single NoToAll answers the whole run: one question, the answer kept as kOverwriteNever, and no
// file written at all.
TEST_F(OverwriteTest, NoToAllKeepsEveryCopyAndLeavesUnchangedFilesAlone) {
  host.Replies = {TOverwriteReply::NoToAll};
  EXPECT_EQ(Run(), TRunOutcome::Done);
  ASSERT_EQ(host.Asked.size(), 1u);
  // The gallery wrote these copies: they were changed by hand since.
  EXPECT_EQ(host.Asked[0], "This file was changed by hand since the gallery wrote it:\n" +
                               output + "images/a.jpg\nReplace it with a new copy of its picture?");
  EXPECT_EQ(run.OverwriteAnswer(), kOverwriteNever);
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(Copy(name), "old copy");
  // The thumbnails are still the index's, the pages the same byte for byte.
  EXPECT_THAT(Written(), ::testing::IsEmpty());
}

// No keeps a's copy, YesToAll replaces b's; c is replaced without a third question.
TEST_F(OverwriteTest, YesNoAndYesToAll) {
  host.Replies = {TOverwriteReply::No, TOverwriteReply::YesToAll};
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(host.Asked.size(), 2u);  // nothing asked after "Y&es to All"
  EXPECT_EQ(Copy("a"), "old copy");
  EXPECT_NE(Copy("b"), "old copy");
  EXPECT_NE(Copy("c"), "old copy");
}

// Yes lets a's copy be written; Cancel on b stops the run at once. The state returns to Ready, the
// abort flag is set, the thumbnail bar is reset to 0, and no message is shown.
TEST_F(OverwriteTest, CancelStopsTheRunAndKeepsWhatWasWritten) {
  host.Replies = {TOverwriteReply::Yes, TOverwriteReply::Cancel};
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  EXPECT_EQ(run.OverwriteAnswer(), kOverwriteCancelled);
  EXPECT_THAT(Written(), ElementsAre("images/a.jpg"));
  EXPECT_EQ(Copy("b"), "old copy");
  EXPECT_EQ(host.States.back(), TRunState::Ready);
  EXPECT_TRUE(run.AbortRequested());
  EXPECT_EQ(host.Position[TProgressBar::Thumbnails], 0);
  EXPECT_TRUE(host.Texts.empty());  // a cancel has no message of its own
}

TEST_F(GenerationRunTest, FreezeDuringAThumbnailLetsThatPictureFinish) {
  AddJpeg("a.jpg");
  AddJpeg("b.jpg");
  // Freezes just before a's thumbnail is written; the pause must wait until picture a is finished.
  fs.BeforeWrite = [&](const std::string& target) {
    if (target.ends_with("a_thumb.jpg")) run.Freeze();
  };
  std::vector<std::string> writtenWhenPaused;
  // Runs only while the run waits: records what was written at the pause, then continues.
  host.OnEvents = [&](bool waiting) {
    if (!waiting) return;
    writtenWhenPaused = Written();
    run.Continue();
  };
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_THAT(writtenWhenPaused, ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg"));
  EXPECT_THAT(host.States, ElementsAre(TRunState::Running, TRunState::Paused, TRunState::Running,
                                       TRunState::Done));
  EXPECT_TRUE(OutputHas("index.html"));
}

// The disk fills once, just before b's thumbnail. The hook frees it and continues, so the
// thumbnail is retried after the pause.
TEST_F(GenerationRunTest, FullDiskOnAThumbnailWaitsAndRetriesAfterContinue) {
  AddJpeg("a.jpg");
  AddJpeg("b.jpg");
  bool filled = false;
  fs.BeforeWrite = [&](const std::string& target) {
    if (target.ends_with("b_thumb.jpg") && !filled) fs.DiskFull = filled = true;
  };
  std::size_t messagesWhenPaused = 0;
  host.OnEvents = [&](bool waiting) {
    if (!waiting) return;
    messagesWhenPaused = host.Texts.size();
    fs.DiskFull = false;  // the user frees space
    run.Continue();
  };
  EXPECT_EQ(Run(), TRunOutcome::Done);
  // Exactly one message had been shown when the pause began, so the user sees the reason before
  // the run waits.
  EXPECT_EQ(messagesWhenPaused, 1u);
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::DiskFull);
  EXPECT_EQ(host.Captions[0], " Write Error");
  EXPECT_EQ(host.Texts[0],
            "There is no free space on the disk \"/test-volume\"\n"
            "Please, free the space for files and press the Continue button\n"
            "to continue making of gallery, or press the Abort button to abort.");
  // One failed attempt, and after the retry each file appears once in Written().
  EXPECT_EQ(fs.FailedAttempts, 1);
  EXPECT_THAT(Written(), ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg",
                                     "thumbnails/b_thumb.jpg", "images/b.jpg", "image1.html",
                                     "image2.html", "page1.html", "index.html",
                                     "ImageIndex.igl", "GalleryOptions.gof"));
  EXPECT_THAT(host.States, ElementsAre(TRunState::Running, TRunState::Paused, TRunState::Running,
                                       TRunState::Done));
}

// With the disk full from the start and Abort in the waiting hook, the write is not tried again,
// nothing is written, and the run ends Ready, not Paused.
TEST_F(GenerationRunTest, FullDiskThenAbortStops) {
  AddJpeg("a.jpg");
  fs.DiskFull = true;
  host.OnEvents = [&](bool waiting) {
    if (waiting) run.Abort();
  };
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  EXPECT_EQ(fs.FailedAttempts, 1);  // no retry after Abort
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(host.States.back(), TRunState::Ready);
  EXPECT_FALSE(run.Paused());
}

// A write error with room on the disk stops the run with a WriteError; files written before it
// stay, and later ones such as index.html are never written.
TEST_F(GenerationRunTest, WriteErrorWithRoomOnTheDiskStopsWithItsMessage) {
  AddJpeg("a.jpg");
  fs.FailWritesTo = "page1.html";
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::WriteError);
  EXPECT_EQ(host.Captions[0], " Write Error");
  EXPECT_EQ(host.Texts[0],
            "There was a file write error.\nThe creation of the gallery is aborted.");
  EXPECT_EQ(fs.FailedAttempts, 1);
  EXPECT_TRUE(OutputHas("image1.html"));  // what was written stays
  EXPECT_FALSE(OutputHas("index.html"));
}

// A failed copy gives a CopyError whose text names the full target path.
TEST_F(GenerationRunTest, CopyErrorNamesTheTarget) {
  AddJpeg("a.jpg");
  fs.FailCopiesTo = "images/a.jpg";
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::CopyError);
  EXPECT_EQ(host.Captions[0], " Copy Error");
  EXPECT_EQ(host.Texts[0], "There was a file copy error:\n\n" + output +
                               "images/a.jpg\n\nThe creation of the gallery is aborted.");
}

// FreeBytes of -1 means the free space is unknown, and the failed write is then handled as a full
// disk: the run waits, and once the failure is cleared and the run continued, index.html is
// written.
TEST_F(GenerationRunTest, UnknownFreeSpaceCountsAsAFullDisk) {
  AddJpeg("a.jpg");
  fs.FreeBytes = -1;
  fs.FailWritesTo = "index.html";
  host.OnEvents = [&](bool waiting) {
    if (!waiting) return;
    fs.FailWritesTo.clear();
    run.Continue();
  };
  EXPECT_EQ(Run(), TRunOutcome::Done);
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::DiskFull);
  EXPECT_TRUE(OutputHas("index.html"));
}

// A list holding only separators writes nothing, creates no output folder, ends Done and keeps the
// start page set before the run.
TEST_F(GenerationRunTest, ListWithoutExistingPicturesWritesNothingAndEndsDone) {
  list.InsertSeparator(0);
  list.InsertSeparator(1);
  run.SetGalleryStartPage("/earlier/index.html");
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_TRUE(fs.Written.empty());
  EXPECT_FALSE(DirectoryExists(output));
  EXPECT_EQ(host.States.back(), TRunState::Done);
  EXPECT_EQ(run.GalleryStartPage(), "/earlier/index.html");

  // A picture whose file has gone counts as none.
  const std::string gone = AddJpeg("gone.jpg");
  std::filesystem::remove(gone);
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_TRUE(fs.Written.empty());
}

TEST_F(GenerationRunTest, AbortDuringThePagesKeepsTheFilesAndResetsTheBars) {
  AddJpeg("a.jpg");
  AddJpeg("b.jpg");
  // Aborts just before image2.html; that page is still finished, but the thumbnail page after it
  // is not written.
  fs.BeforeWrite = [&](const std::string& target) {
    if (target.ends_with("image2.html")) run.Abort();
  };
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  EXPECT_TRUE(OutputHas("image2.html"));  // the unit of work finishes
  EXPECT_FALSE(OutputHas("page1.html"));
  // After a stop, both bars are reset to 0 and the state returns to Ready.
  EXPECT_EQ(host.Position[TProgressBar::Thumbnails], 0);
  EXPECT_EQ(host.Position[TProgressBar::Pages], 0);
  EXPECT_EQ(host.States.back(), TRunState::Ready);
}

// The background image is copied first, into the thumbnail folder, and options.HTMLPage_Background
// takes its path relative to the gallery; with the background off, the field is cleared.
TEST_F(GenerationRunTest, BackgroundImageIsCopiedIntoTheThumbnailFolder) {
  AddJpeg("a.jpg");
  TGenerationParams params = ParamsForOptions(options);
  params.BackgroundImagePath = dir.Write("bg/paper.jpg", "background bytes");
  params.UseBackgroundImage = true;
  EXPECT_EQ(Run(params), TRunOutcome::Done);
  EXPECT_EQ(Written().front(), "thumbnails/paper.jpg");
  EXPECT_EQ(test::ReadFileBytes(output + "thumbnails/paper.jpg"), "background bytes");
  EXPECT_EQ(options.HTMLPage_Background, "thumbnails/paper.jpg");

  params.UseBackgroundImage = false;
  EXPECT_EQ(Run(params), TRunOutcome::Done);
  EXPECT_EQ(options.HTMLPage_Background, "");
}

// A thumbnail path that climbs out of the output folder stops the run before any write, creates no
// folder outside, and reports a WriteError.
TEST_F(GenerationRunTest, FolderOutsideTheGalleryIsRefused) {
  AddJpeg("a.jpg");
  options.Thumb_URLPath = "../escaped/";
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  EXPECT_TRUE(fs.Written.empty());
  EXPECT_FALSE(DirectoryExists(dir.File("escaped")));
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::WriteError);
}

// A portrait stored sideways, as cameras write it: 64 x 48 with Orientation 6.
TEST_F(GenerationRunTest, SidewaysPhotoIsShownUprightEverywhere) {
  // The stored picture is sideways with Orientation 6, so the item's size must be the upright 48 x
  // 64 and the thumbnail taller than wide.
  const std::string path = AddPicture(
      "portrait.jpg", test::MakeJpegWithExif(test::MakeStoredQuadrants(48, 64, 6),
                                             test::MakeExifOrientationBlock(6)));
  EXPECT_EQ(Run(), TRunOutcome::Done);
  const TImageGalleryItem* entry = list.Items(0);
  EXPECT_EQ(entry->ImageWidth, 48);
  EXPECT_EQ(entry->ImageHeight, 64);
  EXPECT_LT(entry->ThumbWidth, entry->ThumbHeight);
  // The image page gives the upright size, while the plain copy keeps the original bytes and tag.
  EXPECT_THAT(test::ReadFileBytes(output + "image1.html"),
              HasSubstr("<img width=\"48\" height=\"64\" src=\"images/portrait.jpg\""));
  // The plain copy keeps its bytes and its tag: browsers turn it themselves.
  EXPECT_EQ(test::ReadFileBytes(output + "images/portrait.jpg"), test::ReadFileBytes(path));

  // A reduced copy is written upright and without the tag.
  options.Image_LimitWebPageImageSize = true;
  options.Image_ResizeSrcImages = true;
  // The upright 48 x 64 into a 40 x 40 box is bound by height: 40 / 64 = 0.625, giving 30 x 40.
  options.Image_MaxWidth = 40;
  options.Image_MaxHeight = 40;
  host.Replies = {TOverwriteReply::YesToAll};
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(entry->ImageWidth, 30);
  EXPECT_EQ(entry->ImageHeight, 40);
  const std::string reduced = test::ReadFileBytes(output + "images/portrait.jpg");
  // The reduced copy is rotated in its pixels, so it carries no Exif block that would turn it a
  // second time.
  EXPECT_EQ(reduced.find("Exif"), std::string::npos);
  auto copy = LoadImageFile(output + "images/portrait.jpg");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Width(), 30);
  EXPECT_EQ(copy->Height(), 40);
  // Pixel (7, 10) lies in the top left quadrant of the 30 x 40 result and must be strongly red
  // with little blue.
  EXPECT_EQ(RedOf(copy->PixelColor(7, 10)) > 200 && BlueOf(copy->PixelColor(7, 10)) < 60, true)
      << "the top left quadrant is red";
}

// An Orientation 1 tag must change nothing: the thumbnails are identical byte for byte and the
// size is the stored one.
TEST_F(GenerationRunTest, OrientationOneMakesTheSameGalleryAsNoExif) {
  const Bitmap photo = test::MakePhotoLikePicture(120, 90);
  AddPicture("plain.jpg", test::MakeJpeg(photo));
  AddPicture("tagged.jpg", test::MakeJpegWithExif(photo, test::MakeExifOrientationBlock(1)));
  EXPECT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(test::ReadFileBytes(output + "thumbnails/plain_thumb.jpg"),
            test::ReadFileBytes(output + "thumbnails/tagged_thumb.jpg"));
  EXPECT_EQ(list.Items(1)->ImageWidth, 120);
  EXPECT_EQ(list.Items(1)->ImageHeight, 90);
}

// Old Latin-1 names and a language file written with "%E4" still give pages
// that are UTF-8 throughout, and whose links find the files.
TEST_F(GenerationRunTest, PagesAreUtf8AndTheirLinksFindLatin1Names) {
  // One name in single-byte Latin-1, one already in UTF-8; the comment, title and footer are
  // Latin-1 too.
  AddJpeg("caf\xE9.jpg");
  AddJpeg("\xC3\xA9t\xC3\xA9.jpg");
  list.Items(0)->Comment = "Cr\xE8me br\xFBl\xE9" "e";
  options.Thumb_Description.ShowFlags = Show_ImageName | Show_ImageComment | Show_FileTime;
  options.CustomPageTitle = "Sm\xF6rg\xE5s";
  options.CustomPageFooter = "\xA9 2024";
  options.Framed_ThumbTablePage = true;
  TTagDirectory noObjects;
  // The language file uses a percent escape in a translated text; that text must reach the pages
  // as UTF-8.
  ASSERT_TRUE(LoadLanguageFile(dir.Write("fi.txt", "Finnish\r\n\r\n7023=P%E4iv%E4ys:\r\n"),
                               noObjects, nullptr));
  const TRunOutcome outcome = Run();
  // Reset before the ASSERT so a failed run cannot leave the loaded translation in place for later
  // tests.
  ResetInterfaceTexts();
  ASSERT_EQ(outcome, TRunOutcome::Done);

  std::string all;
  for (const std::string& name : Written()) {
    // Only the pages are checked, not the pictures or list files.
    if (name.find(".html") == std::string::npos) continue;
    const std::string page = test::ReadFileBytes(output + name);
    EXPECT_TRUE(IsValidUtf8(page)) << name;
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
              std::string::npos)
        << name;
    all += page;
    // Every link and picture inside the gallery names a file that is there.
    static const std::regex kUrl("(href|src)=\"([^\"]*)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), kUrl), end; it != end; ++it) {
      // A bad percent escape gives no value and fails the test; a decoded target must name a file
      // that exists, so escapes of the raw name bytes must lead back to the file.
      const std::optional<std::string> file = TryURLDecode((*it)[2].str());
      ASSERT_TRUE(file) << name << ": " << (*it)[2];
      EXPECT_TRUE(FileExists(output + *file)) << name << ": " << (*it)[2];
    }
  }
  // Link targets escape the name's own bytes whatever their encoding, while visible text is
  // converted to UTF-8.
  EXPECT_THAT(all, HasSubstr("src=\"thumbnails/caf%E9_thumb.jpg\""));
  EXPECT_THAT(all, HasSubstr("src=\"images/caf%E9.jpg\""));
  EXPECT_THAT(all, HasSubstr("src=\"images/%C3%A9t%C3%A9.jpg\""));
  EXPECT_THAT(all, HasSubstr("<b>caf\xC3\xA9</b>"));
  EXPECT_THAT(all, HasSubstr("<b>\xC3\xA9t\xC3\xA9</b>"));
  EXPECT_THAT(all, HasSubstr("alt=\"caf\xC3\xA9.jpg  ("));
  EXPECT_THAT(all, HasSubstr("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e"));
  EXPECT_THAT(all, HasSubstr("P\xC3\xA4iv\xC3\xA4ys:"));
  EXPECT_THAT(all, HasSubstr("<title>Sm\xC3\xB6rg\xC3\xA5s - The Image Gallery</title>"));
  EXPECT_THAT(all, HasSubstr("\xC2\xA9 2024"));
  // The list file keeps the names' own bytes, so the gallery imports again.
  EXPECT_THAT(test::ReadFileBytes(output + "ImageIndex.igl"), HasSubstr("caf\xE9.jpg"));
}

// ShowDescription is made to follow the flags: true with no flag becomes false, and one flag set
// makes it true again.
TEST_F(GenerationRunTest, DescriptionsAreShownExactlyWhenAFlagIsSet) {
  AddJpeg("a.jpg");
  options.Thumb_Description.ShowDescription = true;
  options.Thumb_Description.ShowFlags = 0;
  Run();
  EXPECT_FALSE(options.Thumb_Description.ShowDescription);
  options.Thumb_Description.ShowFlags = Show_ImageName;
  // The reply answers any overwrite question the second run asks.
  host.Replies = {TOverwriteReply::YesToAll};
  Run();
  EXPECT_TRUE(options.Thumb_Description.ShowDescription);
}

// Every file of the gallery below folder, by its path relative to it.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  return test::GalleryFilesBelow(folder);
}

// Runs with pictures loaded and scaled on worker threads must write what a
// plain loop writes, in the same order, and stop where it stops.
class JobsTest : public GenerationRunTest {
 protected:
  // Jobs sets how many threads load and scale pictures; 1 is the plain loop the other runs are
  // compared with.
  TRunOutcome RunWith(int jobs) {
    TGenerationParams params = ParamsForOptions(options);
    params.Jobs = jobs;
    return run.Execute(list, options, params);
  }
  // Names the pictures a.jpg, b.jpg and so on in list order.
  void AddPlainPictures(int count) {
    for (int i = 0; i < count; ++i) AddJpeg(std::string(1, static_cast<char>('a' + i)) + ".jpg");
  }
};

// A mix of plain, reduced, broken, converted and GIF pictures between separators, renamed by a
// mask, so every kind of work crosses the thread boundary.
TEST_F(JobsTest, TwoThreadsWriteTheSameGalleryAsOne) {
  AddJpeg("a.jpg", 300, 200);
  AddJpeg("big.jpg", 800, 500);  // reduced
  list.InsertSeparator(list.Count());
  AddPicture("broken.jpg", "no JPEG at all");
  AddBmp("scan.bmp");  // converted
  AddPicture("logo.gif", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(30, 20, 16))));
  list.InsertSeparator(list.Count());
  AddJpeg("c.jpg", 90, 60);
  AddJpeg("d.jpg", 700, 700);  // reduced
  options.Image_LimitWebPageImageSize = true;
  options.Image_ResizeSrcImages = true;
  options.Image_MaxWidth = 640;
  options.Image_MaxHeight = 600;
  options.RenameImages = true;
  options.RenameImageMask = "pic-%4c";

  std::map<std::string, std::string> galleries[2];
  std::vector<std::string> written[2];
  for (int jobs : {1, 2}) {
    // Each pass starts from an empty folder and record, so neither run finds the other's files or
    // asks to overwrite them.
    std::filesystem::remove_all(output);
    fs.Written.clear();
    ASSERT_EQ(RunWith(jobs), TRunOutcome::Done) << jobs;
    galleries[jobs - 1] = FilesBelow(output);
    written[jobs - 1] = Written();
  }
  // Both thread counts must write the same paths in the same order and the same bytes.
  EXPECT_EQ(written[1], written[0]);
  EXPECT_THAT(written[0], ::testing::Contains("images/pic-0002.jpg"));
  EXPECT_THAT(written[0], ::testing::Contains("images/pic-0004.jpg"));  // the BMP, converted
  ASSERT_EQ(galleries[1].size(), galleries[0].size());
  for (const auto& [name, bytes] : galleries[0]) {
    EXPECT_TRUE(galleries[1].count(name) && galleries[1][name] == bytes) << name;
  }
}

// Aborting at b's thumbnail must leave a's and b's files only: pictures already loaded ahead on
// the second thread write nothing.
TEST_F(JobsTest, AbortWithTwoThreadsStopsWhereOneThreadStops) {
  AddPlainPictures(6);
  fs.BeforeWrite = [&](const std::string& target) {
    if (target.ends_with("b_thumb.jpg")) run.Abort();
  };
  for (int jobs : {1, 2}) {
    std::filesystem::remove_all(output);
    fs.Written.clear();
    EXPECT_EQ(RunWith(jobs), TRunOutcome::Stopped);
    EXPECT_THAT(Written(), ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg",
                                       "thumbnails/b_thumb.jpg", "images/b.jpg"))
        << jobs;
    // The pictures still in flight when the run stopped wrote nothing.
    EXPECT_EQ(FilesBelow(output).size(), 4u) << jobs;
  }
}

// Freezing at c's thumbnail pauses after c's copy with two threads as with one, and the run then
// completes all five pictures.
TEST_F(JobsTest, FreezeWithTwoThreadsPausesAfterThePictureBeingWritten) {
  AddPlainPictures(5);
  fs.BeforeWrite = [&](const std::string& target) {
    if (target.ends_with("c_thumb.jpg")) run.Freeze();
  };
  std::vector<std::string> writtenWhenPaused;
  host.OnEvents = [&](bool waiting) {
    if (!waiting) return;
    writtenWhenPaused = Written();
    run.Continue();
  };
  EXPECT_EQ(RunWith(2), TRunOutcome::Done);
  EXPECT_THAT(writtenWhenPaused,
              ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg", "thumbnails/b_thumb.jpg",
                          "images/b.jpg", "thumbnails/c_thumb.jpg", "images/c.jpg"));
  EXPECT_THAT(host.States, ElementsAre(TRunState::Running, TRunState::Paused, TRunState::Running,
                                       TRunState::Done));
  EXPECT_EQ(host.Position[TProgressBar::Thumbnails], 5);
}

TEST_F(JobsTest, FullDiskWithTwoThreadsWaitsAndRetries) {
  AddPlainPictures(4);
  bool filled = false;
  fs.BeforeWrite = [&](const std::string& target) {
    // The first target ending in c.jpg is images/c.jpg, since the thumbnail ends in _thumb.jpg;
    // the disk fills once there.
    if (target.ends_with("c.jpg") && !filled) fs.DiskFull = filled = true;
  };
  host.OnEvents = [&](bool waiting) {
    if (!waiting) return;
    fs.DiskFull = false;
    run.Continue();
  };
  EXPECT_EQ(RunWith(2), TRunOutcome::Done);
  ASSERT_EQ(host.Kinds.size(), 1u);
  EXPECT_EQ(host.Kinds[0], TRunMessage::DiskFull);
  EXPECT_EQ(fs.FailedAttempts, 1);
  // After the retry every file is written once, in the same order a single thread would use.
  EXPECT_THAT(Written(), ElementsAre("thumbnails/a_thumb.jpg", "images/a.jpg",
                                     "thumbnails/b_thumb.jpg", "images/b.jpg",
                                     "thumbnails/c_thumb.jpg", "images/c.jpg",
                                     "thumbnails/d_thumb.jpg", "images/d.jpg", "image1.html",
                                     "image2.html", "image3.html", "image4.html", "page1.html",
                                     "index.html", "ImageIndex.igl", "GalleryOptions.gof"));
}

// The first run writes the gallery, and removing the index makes each existing copy a question;
// No, Yes and Cancel must come for a, b and c in that order.
TEST_F(JobsTest, OverwriteQuestionsComeInListOrderWithTwoThreads) {
  AddPlainPictures(4);
  ASSERT_EQ(RunWith(2), TRunOutcome::Done);
  test::RemoveGalleryIndex(output);  // the copies are no longer known to be the run's
  host.Replies = {TOverwriteReply::No, TOverwriteReply::Yes, TOverwriteReply::Cancel};
  EXPECT_EQ(RunWith(2), TRunOutcome::Stopped);
  ASSERT_EQ(host.Asked.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_THAT(host.Asked[i], HasSubstr(std::string("images/") + "abc"[i] + ".jpg"));
}

// Copying a file onto itself reports success and leaves its content as it was.
TEST(RealFileSystemTest, CopyOntoItselfKeepsTheFile) {
  TempDir dir;
  const std::string path = dir.Write("a.jpg", "precious");
  TRealFileSystem fs;
  EXPECT_TRUE(fs.CopyFile(path, path));
  EXPECT_EQ(test::ReadFileBytes(path), "precious");
}

// A second, shorter write replaces the whole file with no tail of the first text; a missing folder
// makes the write fail.
TEST(RealFileSystemTest, WriteReplacesAndReportsAMissingFolder) {
  TempDir dir;
  TRealFileSystem fs;
  const std::string path = dir.File("page.html");
  EXPECT_TRUE(fs.WriteFile(path, "a longer first text"));
  EXPECT_TRUE(fs.WriteFile(path, "short"));
  EXPECT_EQ(test::ReadFileBytes(path), "short");
  EXPECT_FALSE(fs.WriteFile(dir.File("missing/page.html"), "x"));
}

// The header is 54 bytes, and each row is padded to four bytes: 1 x 1 has 3 bytes padded to 4, 4 x
// 2 has two rows of 12 bytes, and width 0 adds nothing.
TEST(UncompressedBmpSizeTest, RowsArePaddedToFourBytes) {
  EXPECT_EQ(UncompressedBmpSize(1, 1), 54 + 4);
  EXPECT_EQ(UncompressedBmpSize(4, 2), 54 + 24);
  EXPECT_EQ(UncompressedBmpSize(0, 5), 54);
}

}  // namespace
}  // namespace zelvora

namespace zelvora {
namespace {

// The style files come from the folder named by the environment variable, or from ./PageStyle when
// it is unset.
std::string PageStyleFolder() {
  const char* dataDir = std::getenv("ZELVORA_DATA_DIR");
  return std::string(dataDir ? dataDir : ".") + "/PageStyle";
}

// Everything a modern gallery adds goes through the run's file system, and
// a frameset is never written for it: row thumbnails at 1x, 2x and 3x the
// row height (a small picture's own height at most), display copies by
// width, pages named after the pictures,
// the first thumbnail page as the start page.
TEST_F(GenerationRunTest, ModernPagesWriteStyleFilesRowThumbnailsCopiesAndNamedPages) {
  // A 2400 x 1200 picture needs every row height and display width; a 200 x 150 one is lower than
  // the first row height.
  AddJpeg("big.jpg", 2400, 1200);
  AddJpeg("small.jpg", 200, 150);
  options.PageStyle = TPageStyle::Modern;
  options.Framed_ThumbTablePage = true;
  TGenerationParams params = ParamsForOptions(options);
  params.PageStyleFolder = PageStyleFolder();
  ASSERT_EQ(Run(params), TRunOutcome::Done) << ::testing::PrintToString(host.Texts);
  // The style files come first; then, per picture, the classic thumbnail and copy, the row
  // thumbnails and the display copies. The small picture gets only h150, its own height, because
  // 150 is below 180.
  EXPECT_THAT(Written(),
              ElementsAre("zelvora.css", "zelvora.js", "thumbnails/big_thumb.jpg",
                          "images/big.jpg", "thumbnails/h180/big_thumb.jpg",
                          "thumbnails/h360/big_thumb.jpg", "thumbnails/h540/big_thumb.jpg",
                          "images/display/640/big.jpg", "images/display/1280/big.jpg",
                          "images/display/1920/big.jpg",
                          "thumbnails/small_thumb.jpg", "images/small.jpg",
                          "thumbnails/h150/small_thumb.jpg", "big.html", "small.html",
                          "index.html", "pageindex.html", "ImageIndex.igl",
                          "GalleryOptions.gof"));
  const struct {
    const char* file;
    int width, height;
  } sizes[] = {{"images/display/1920/big.jpg", 1920, 960},
               {"images/display/1280/big.jpg", 1280, 640},
               {"thumbnails/h540/big_thumb.jpg", 1080, 540},
               {"thumbnails/h150/small_thumb.jpg", 200, 150}};
  for (const auto& size : sizes) {
    std::unique_ptr<Bitmap> made = LoadImageFile(output + size.file);
    ASSERT_TRUE(made) << size.file;
    EXPECT_EQ(made->Width(), size.width) << size.file;
    EXPECT_EQ(made->Height(), size.height) << size.file;
  }
  EXPECT_THAT(test::ReadFileBytes(output + "index.html"), HasSubstr("<ul class=\"thumbs\">"));
  // The page bar ends full, though the modern gallery writes different pages.
  EXPECT_EQ(host.Maximum[TProgressBar::Pages], host.Position[TProgressBar::Pages]);
  EXPECT_THAT(test::ReadFileBytes(output + "GalleryOptions.gof"), HasSubstr("PageStyle=modern"));
}

// Without the style folder, the stylesheet copy fails with a CopyError naming that file, and the
// run stops before the index.
TEST_F(GenerationRunTest, ModernPagesWithoutTheirStyleFilesStopWithACopyError) {
  AddJpeg("a.jpg");
  options.PageStyle = TPageStyle::Modern;
  TGenerationParams params = ParamsForOptions(options);
  params.PageStyleFolder = dir.File("nowhere");
  EXPECT_EQ(Run(params), TRunOutcome::Stopped);
  EXPECT_THAT(host.Kinds, ElementsAre(TRunMessage::CopyError));
  EXPECT_THAT(host.Texts[0], HasSubstr("zelvora.css"));
  EXPECT_FALSE(OutputHas("index.html"));
}

}  // namespace
}  // namespace zelvora

namespace zelvora {
namespace {

// What a phone's folder holds besides photos: a text file named .jpg is
// left out of every page; a JPEG cut in half is published as far as it
// goes and named; a PNG named .jpg is a picture like any other. The pages
// number what they show without gaps, and the check finds nothing the run
// made wrong.
TEST_F(GenerationRunTest, UnreadablePicturesAreLeftOutOfThePagesAndNamed) {
  // The PNG is made by an outside converter; an empty result means the tool failed and stops the
  // test.
  const std::string png =
      test::RunTool(dir, "convert {in} PNG24:{out}", "in.pam",
                    test::MakePam(test::MakeTestPattern(90, 60)), "in.png")
          .value_or("");
  ASSERT_FALSE(png.empty());
  const std::string jpeg = test::MakeJpeg(test::MakePhotoLikePicture(300, 200));
  // Both page styles must handle the same files; the stylesheet name is empty for the classic
  // pages, which write none.
  struct {
    TPageStyle style;
    const char* stylesheet;  // written by the modern pages only
  } const styles[] = {{TPageStyle::Classic, ""}, {TPageStyle::Modern, "zelvora.css"}};
  for (const auto& style : styles) {
    SCOPED_TRACE(PageStyleName(style.style));
    // Each pass starts from an empty list and folder, so the second style does not find the first
    // style's files.
    list.Clear();
    std::filesystem::remove_all(output);
    AddPicture("a.jpg", jpeg);
    const std::string text = AddPicture("notes.jpg", "Shopping: milk, eggs\r\n");
    const std::string cut = AddPicture("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    AddPicture("drawing.jpg", png);
    options.PageStyle = style.style;
    // One row of two columns: the left-out picture moves the others up, so the numbering can be
    // seen across pages.
    options.ThumbTableRowCount = 1;  // two a page: the left-out picture moves the rest up
    options.ThumbTableColumnCount = 2;
    TGenerationParams params = ParamsForOptions(options);
    params.PageStyleFolder = PageStyleFolder();
    ASSERT_EQ(Run(params), TRunOutcome::Done) << ::testing::PrintToString(host.Texts);

    // Number 0 marks the picture left out; the others are numbered 1 to 3 in list order without a
    // gap.
    const struct {
      int line, number;
      TDecodeResult decoded;
    } expected[] = {{0, 1, TDecodeResult::Whole},
                    {1, 0, TDecodeResult::NotAPicture},
                    {2, 2, TDecodeResult::Partial},
                    {3, 3, TDecodeResult::Whole}};
    for (const auto& e : expected) {
      EXPECT_EQ(list.Items(e.line)->Number, e.number) << e.line;
      EXPECT_EQ(list.Items(e.line)->Decoded, e.decoded) << e.line;
    }
    // Only the pictures not read whole are returned, in list order, with their full paths.
    const std::vector<TPictureTrouble> troubles = PicturesNotWhole(list);
    ASSERT_EQ(troubles.size(), 2u);
    EXPECT_EQ(troubles[0].Path, text);
    EXPECT_EQ(DecodeResultText(troubles[0].Result), "not a picture");
    EXPECT_EQ(troubles[1].Path, cut);
    EXPECT_EQ(DecodeResultText(troubles[1].Result), "damaged");

    // The text file appears in no file name and in no page text.
    for (const std::string& file : Written()) {
      EXPECT_EQ(file.find("notes"), std::string::npos) << file;
      if (file.ends_with(".html")) {
        EXPECT_EQ(test::ReadFileBytes(output + file).find("notes"), std::string::npos) << file;
      }
    }
    // Checked only for the modern style, whose stylesheet name is not empty.
    if (*style.stylesheet) { EXPECT_TRUE(OutputHas(style.stylesheet)); }
    // The PNG's copy is named as what it is.
    EXPECT_TRUE(OutputHas("images/drawing.png"));
    EXPECT_FALSE(OutputHas("images/drawing.jpg"));
    // The third picture is the second page's first.
    const std::string page2 = test::ReadFileBytes(output + "page2.html");
    EXPECT_THAT(page2, HasSubstr("drawing_thumb.jpg"));
    EXPECT_EQ(page2.find("cut_thumb.jpg"), std::string::npos);
    // The gallery check, with its problems turned into text so a failure prints them readably,
    // must find nothing.
    const TGalleryCheckResult check = CheckGallery(output);
    std::vector<std::string> problems;
    for (const TGalleryProblem& problem : check.Problems)
      problems.push_back(DescribeProblem(problem));
    EXPECT_THAT(problems, ::testing::IsEmpty());
  }
}

// Pictures browsers draw wrongly however they are named (an AVIF in 4:2:2
// or with a clean-aperture crop, a HEIC saved as .jpg) are converted when
// "Convert..." is on, and get their page; with it off they are copied as
// what they are.
TEST_F(GenerationRunTest, WhatAFileHoldsDecidesItsConversion) {
  const std::string png =
      test::RunTool(dir, "convert {in} PNG24:{out}", "in.pam",
                    test::MakePam(test::MakeTestPattern(64, 48)), "in.png")
          .value_or("");
  // Each case is a tool command, the name given to its output, the copy's name when converted, and
  // its name when copied as it is.
  const struct {
    const char *command, *name, *converted, *copied;
  } cases[] = {
      {"avifenc -s 10 -y 422 {in} {out}", "wide.avif", "images/wide.jpg", "images/wide.avif"},
      {"avifenc -s 10 --crop 8,8,32,24 {in} {out}", "crop.avif", "images/crop.jpg",
       "images/crop.avif"},
      {"heif-enc -q 50 {in} -o {out}", "phone.jpg", "images/phone.jpg", "images/phone.heic"},
  };
  for (const bool convert : {true, false}) {
    SCOPED_TRACE(convert);
    list.Clear();
    std::filesystem::remove_all(output);
    for (const auto& c : cases) {
      // The tool encodes the PNG; an empty result means the tool failed and stops the test.
      const std::string bytes = test::RunTool(dir, c.command, "in.png", png, c.name).value_or("");
      ASSERT_FALSE(bytes.empty()) << c.command;
      AddPicture(c.name, bytes);
    }
    options.ConvertWebIncompatibleImagesToJPEG = convert;
    ASSERT_EQ(Run(), TRunOutcome::Done);
    for (const auto& c : cases) {
      EXPECT_TRUE(OutputHas(convert ? c.converted : c.copied)) << c.name;
      // The check of the other name only applies when the two names differ.
      if (std::string(c.converted) != c.copied) {
        EXPECT_FALSE(OutputHas(convert ? c.copied : c.converted)) << c.name;
      }
    }
    // Only converted pictures get image pages, so the third picture's page exists exactly when
    // conversion is on.
    EXPECT_EQ(OutputHas("image3.html"), convert);
  }
}

}  // namespace
}  // namespace zelvora
