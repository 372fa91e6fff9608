// What every folder of a run shares: the overwrite question and its
// standing answer, the bars, a fresh start, and a page that did not come.

#include "generation/RunContext.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/MemoryFileSystem.h"
#include "support/QuietRunHost.h"

namespace zelvora {
namespace {

// Records every SetProgress call as a (position, maximum) pair, in one list for the thumbnail bar
// and another for the page bar, so a test can check the exact order of updates the context sends.
class TBarHost : public test::TQuietRunHost {
 public:
  std::vector<std::pair<int, int>> Thumbs, Pages;
  void SetProgress(TProgressBar bar, int position, int maximum) override {
    (bar == TProgressBar::Thumbnails ? Thumbs : Pages).emplace_back(position, maximum);
  }
};

// Only a file that exists under a standing Ask reaches the host, and then exactly once; YesToAll,
// NoToAll and Cancel change the standing answer for later files, while Yes, No and Closed leave it
// at Ask.
TEST(RunContext, OverwriteQuestionKeepsItsStandingAnswer) {
  // Replace is what AskReplace should return, After the standing answer it should leave, and Asked
  // how many times the host was asked.
  struct TCase {
    int Standing;
    bool Exists;
    TOverwriteReply Reply;
    bool Replace;
    int After;
    int Asked;
  };
  const TCase cases[] = {
      {kOverwriteAsk, false, TOverwriteReply::No, true, kOverwriteAsk, 0},
      {kOverwriteAlways, true, TOverwriteReply::No, true, kOverwriteAlways, 0},
      {kOverwriteNever, true, TOverwriteReply::Yes, false, kOverwriteNever, 0},
      {kOverwriteAsk, true, TOverwriteReply::Yes, true, kOverwriteAsk, 1},
      {kOverwriteAsk, true, TOverwriteReply::No, false, kOverwriteAsk, 1},
      {kOverwriteAsk, true, TOverwriteReply::Closed, false, kOverwriteAsk, 1},
      {kOverwriteAsk, true, TOverwriteReply::NoToAll, false, kOverwriteNever, 1},
      {kOverwriteAsk, true, TOverwriteReply::YesToAll, true, kOverwriteAlways, 1},
      {kOverwriteAsk, true, TOverwriteReply::Cancel, false, kOverwriteCancelled, 1},
  };
  for (const TCase& c : cases) {
    // Several rows share Standing and Exists, so the reply is what names a failing row.
    SCOPED_TRACE(static_cast<int>(c.Reply));
    test::TQuietRunHost host;
    test::TMemoryFileSystem disk;
    if (c.Exists) disk.Put("/g/a.jpg", "mine");
    host.OverwriteReply = c.Reply;
    TRunContext context(host, disk);
    // Set after construction, so each row starts from its own standing answer whatever the context
    // starts with.
    context.OverwriteAnswer = c.Standing;
    EXPECT_EQ(context.AskReplace()("/g/a.jpg", TReplaceReason::Exists), c.Replace);
    EXPECT_EQ(context.OverwriteAnswer, c.After);
    EXPECT_EQ(host.Asked, c.Asked);
  }
}

TEST(RunContext, BeginForgetsWhatTheLastRunCounted) {
  test::TQuietRunHost host;
  test::TMemoryFileSystem disk;
  TRunContext context(host, disk);
  context.Tally.PicturesMade = context.Tally.AlbumsMade = context.Tally.StaleLeft = 3;
  context.Tally.PublishedWithPlace = 2;
  context.Tally.IndexState = TGalleryIndex::TOpened::InUse;
  context.Tally.AlbumNotes = {"left out"};
  context.Tally.Published.insert(7);
  context.Tally.RunInputs = "digest";
  context.GalleryStartPage = "/g/index.html";
  context.Guards.Abort();

  // Begin clears the run's counts and abort request and takes the new standing answer from its
  // argument.
  context.Begin(kOverwriteNever);
  EXPECT_EQ(context.Tally.PicturesMade + context.Tally.AlbumsMade + context.Tally.StaleLeft, 0);
  // Unlike the other counters, this one goes back to -1 rather than zero.
  EXPECT_EQ(context.Tally.PublishedWithPlace, -1);
  EXPECT_EQ(context.Tally.IndexState, TGalleryIndex::TOpened::Unavailable);
  EXPECT_TRUE(context.Tally.AlbumNotes.empty());
  EXPECT_TRUE(context.Tally.Published.empty());
  EXPECT_TRUE(context.Tally.RunInputs.empty());
  EXPECT_FALSE(context.Guards.AbortRequested());
  EXPECT_EQ(context.OverwriteAnswer, kOverwriteNever);
  // The page "Show me!" opens outlives a run.
  EXPECT_EQ(context.GalleryStartPage, "/g/index.html");
}

TEST(RunContext, BarsStopAtTheirEndAndAVideoGivesThePictureBarBack) {
  TBarHost host;
  test::TMemoryFileSystem disk;
  TRunContext context(host, disk);
  context.SetBar(TProgressBar::Thumbnails, 1, 2);
  // The first Advance moves the bar from 1 to 2 of 2; the second still reports 2 of 2, because a
  // bar never passes its maximum.
  context.Advance(TProgressBar::Thumbnails);
  context.Advance(TProgressBar::Thumbnails);
  host.SetProgress(TProgressBar::Thumbnails, 500, 1000);  // a video's copy borrows the bar
  // Sends the thumbnail bar's own last value (2 of 2) again, replacing the 500 of 1000 that was
  // sent directly to the host.
  context.RestoreThumbnailBar();
  context.SetBar(TProgressBar::Pages, 0, 4);
  context.Advance(TProgressBar::Pages);
  EXPECT_EQ(host.Thumbs,
            (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {2, 2}, {500, 1000}, {2, 2}}));
  // Stop sends both bars back to zero with their maxima kept and requests an abort.
  EXPECT_EQ(context.Stop(), TRunOutcome::Stopped);
  EXPECT_EQ(host.Thumbs.back(), std::make_pair(0, 2));
  EXPECT_EQ(host.Pages.back(), std::make_pair(0, 4));
  EXPECT_TRUE(context.Guards.AbortRequested());
}

TEST(RunContext, APageThatDidNotComeIsToldAndNotWritten) {
  test::TQuietRunHost host;
  test::TMemoryFileSystem disk;
  TRunContext context(host, disk);
  // An empty page counts as one that did not come: nothing is written and a single WriteError
  // naming the path is reported.
  EXPECT_FALSE(context.WritePage("/g/page1.html", ""));
  EXPECT_TRUE(disk.Written.empty());
  ASSERT_EQ(host.Kinds, std::vector<TRunMessage>{TRunMessage::WriteError});
  EXPECT_NE(host.Texts.front().find("/g/page1.html"), std::string::npos);
}

}  // namespace
}  // namespace zelvora
