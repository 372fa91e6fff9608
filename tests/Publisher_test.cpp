// Publishing into a local folder: what goes, in which order, what the
// record spares the next time, and how failures and interruptions end.

#include "upload/Publisher.h"

#include <functional>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "generation/GalleryIndex.h"
#include "support/TestSupport.h"
#include "upload/LocalTarget.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The local target, counting what it is asked, and failing where a test says.
class TWatchedTarget : public TLocalTarget {
 public:
  using TLocalTarget::TLocalTarget;
  // Upload counts every call, including the ones it fails, so uploads counts attempts rather than
  // arrivals. With failUploadsFrom at N, the first N calls go through and call N+1 fails: at 3,
  // three files arrive and the fourth is refused.
  bool Upload(const std::string& local, const std::string& path, const TSentBytes& sent,
              TTargetError& error) override {
    ++uploads;
    if (failUploadsFrom >= 0 && uploads > failUploadsFrom) {
      error = {failKind, "injected"};
      // A transient failure disarms itself after one hit, so the retry of that same file goes
      // through. A failure of any other kind keeps failing every later upload.
      if (failKind == TTargetFailure::Transient) failUploadsFrom = -1;  // once
      return false;
    }
    return TLocalTarget::Upload(local, path, sent, error);
  }
  // The name is recorded before the rename is tried, even when its answer will be lost. So placed
  // holds the order in which this connection asked for files to be put in place.
  bool Rename(const std::string& from, const std::string& to, TTargetError& error) override {
    placed.push_back(to);
    if (onRename) onRename(to);
    // Only the name in loseAnswerOf takes the lost-answer path. It is cleared first, so a retry of
    // the same rename takes the plain path and succeeds.
    if (to != loseAnswerOf) return TLocalTarget::Rename(from, to, error);
    // Renamed, but the connection broke before the answer came.
    loseAnswerOf.clear();
    // The real rename's result is overwritten. The file is in place on disk, while the caller is
    // told the rename failed transiently.
    TLocalTarget::Rename(from, to, error);
    error = {TTargetFailure::Transient, "connection lost"};
    return false;
  }
  // Lists are counted so a test can show that a publish with nothing to do never asks the server
  // what it holds.
  bool List(std::map<std::string, std::int64_t>& files, TTargetError& error) override {
    ++lists;
    return TLocalTarget::List(files, error);
  }
  // Set to false, this plays a target that writes straight to the final name, so no temporary name
  // is ever seen on the server.
  bool UploadsUnderTemporaryName() const override { return underTemporaryName; }
  bool underTemporaryName = true;
  int uploads = 0, lists = 0;
  // -1 turns the injected upload failures off.
  int failUploadsFrom = -1;
  TTargetFailure failKind = TTargetFailure::Other;
  std::vector<std::string> placed;
  std::function<void(const std::string&)> onRename;
  std::string loseAnswerOf;
};

// The host's answers are fixed fields. goOn answers the link check, replace answers whether to
// overwrite files already on the server, and asked keeps the last paths it was shown.
class TScriptedHost : public IPublishHost {
 public:
  bool PublishDespite(const TGalleryCheckResult&) override { return goOn; }
  bool ReplaceExisting(const std::vector<std::string>& paths) override {
    asked = paths;
    return replace;
  }
  // Counts retry announcements, so a test can match them against the transient failures it
  // injected.
  void Retrying(const TTargetError&, int) override { ++retries; }
  bool goOn = false, replace = false;
  std::vector<std::string> asked;
  int retries = 0;
};

class PublisherTest : public ::testing::Test {
 protected:
  // Seven files are meant to be published. Beside them lie an index file, a damaged database copy,
  // a thumbnail cache, a half-written temporary upload and a symlink to a file outside the
  // gallery. None of those may reach the server.
  void SetUp() override {
    gallery = dir.File("gallery");
    server = dir.File("server");
    dir.Write("gallery/index.html", "<html>start</html>");
    dir.Write("gallery/page1.html", "<html>one</html>");
    dir.Write("gallery/images/a b#c%d.jpg", "picture one");
    dir.Write("gallery/images/\xC3\xBC" "ber.jpg", "picture two");
    dir.Write("gallery/thumbnails/a_thumb.jpg", "thumb");
    dir.Write("gallery/album/index.html", "<html>album</html>");
    dir.Write("gallery/style.css", "body{}");
    // Working files and what a link leads to outside: never sent.
    dir.Write("gallery/ImageIndex.igl", "/home/someone/a.jpg");
    dir.Write("gallery/.zelvora-index.sqlite.damaged", "x");
    dir.Write("gallery/Thumbs.db", "x");
    dir.Write("gallery/images/.zelvora-123-1.tmp", "half");
    dir.Write("private.txt", "secret");
    fs::create_symlink(dir.File("private.txt"), dir.File("gallery/leak.txt"));
    // The link check is off except in the test that wants it. The first retry waits 1 ms so
    // retrying tests stay fast.
    options.Check = false;
    options.FirstRetryDelayMs = 1;
  }

  // Every publish uses the same file URL, which is also the key under which the gallery index
  // records what was published.
  TPublishResult Publish(TWatchedTarget& target) {
    return PublishGallery(gallery, target, "file://" + server, host, options);
  }

  // The server folder's files and bytes, as the gallery's would be.
  std::map<std::string, std::string> ServerFiles() { return test::GalleryFilesBelow(server); }
  // The contents are read from the gallery as it is now, so a test that rewrites a file changes
  // what is expected with it.
  std::map<std::string, std::string> Expected() {
    std::map<std::string, std::string> files;
    for (const char* name : {"index.html", "page1.html", "images/a b#c%d.jpg",
                             "images/\xC3\xBC" "ber.jpg", "thumbnails/a_thumb.jpg",
                             "album/index.html", "style.css"})
      files[name] = test::ReadFileBytes(dir.File(std::string("gallery/") + name));
    return files;
  }

  TempDir dir;
  std::string gallery, server;
  TScriptedHost host;
  TPublishOptions options;
};

TEST_F(PublisherTest, FirstPublishSendsTheGalleryWithoutWorkingFilesPagesLast) {
  TWatchedTarget target(server);
  const TPublishResult result = Publish(target);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(ServerFiles(), Expected());
  EXPECT_THAT(result.LeftOut, ElementsAre("leak.txt"));
  // Everything a page shows is in place before the pages; the start page last.
  ASSERT_EQ(target.placed.size(), 7u);
  EXPECT_THAT(std::vector<std::string>(target.placed.end() - 3, target.placed.end()),
              ElementsAre("album/index.html", "page1.html", "index.html"));
}

// With four connections, MoreConnections is called three times. The 40 added pictures plus the
// seven base files make 47 renames, collected under a mutex because the connections rename
// concurrently.
TEST_F(PublisherTest, SeveralConnectionsKeepThePhasesAndStopAtAFailure) {
  for (int i = 0; i < 40; ++i) dir.Write("gallery/images/p" + std::to_string(i) + ".jpg", "picture");
  // Every rename, over whichever connection, in the order the server saw it.
  std::mutex mutex;
  std::vector<std::string> placed;
  std::vector<TWatchedTarget*> more;
  int failFrom = -1;
  options.Connections = 4;
  options.MoreConnections = [&]() -> std::unique_ptr<ITarget> {
    auto target = std::make_unique<TWatchedTarget>(server);
    target->failUploadsFrom = failFrom;
    target->onRename = [&](const std::string& to) {
      const std::lock_guard lock(mutex);
      placed.push_back(to);
    };
    more.push_back(target.get());
    return target;
  };
  TWatchedTarget target(server);
  target.onRename = [&](const std::string& to) {
    const std::lock_guard lock(mutex);
    placed.push_back(to);
  };
  const TPublishResult result = Publish(target);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(more.size(), 3u);
  ASSERT_EQ(placed.size(), 47u);
  EXPECT_THAT(std::vector<std::string>(placed.end() - 3, placed.end()),
              ElementsAre("album/index.html", "page1.html", "index.html"));
  EXPECT_EQ(ServerFiles().size(), 47u);

  // A permanent failure stops every connection, and what did not arrive
  // is sent by the next publish.
  for (int i = 0; i < 40; ++i) dir.Write("gallery/images/p" + std::to_string(i) + ".jpg", "changed");
  more.clear();
  // failFrom is read each time a connection is made, so every connection, the main one included,
  // lets two uploads through and then fails every later one permanently.
  failFrom = target.failUploadsFrom = 2;
  const TPublishResult failed = Publish(target);
  EXPECT_EQ(failed.Outcome, TPublishOutcome::Failed);
  EXPECT_LT(failed.FilesSent, 40);
  failFrom = target.failUploadsFrom = -1;
  const TPublishResult resumed = Publish(target);
  ASSERT_EQ(resumed.Outcome, TPublishOutcome::Done) << resumed.Error.Message;
  // The resumed publish sends exactly the pictures the failed one did not get to the server, since
  // the record holds what arrived.
  EXPECT_EQ(resumed.FilesSent, 40 - failed.FilesSent);
  EXPECT_EQ(test::ReadFileBytes(server + "/images/p39.jpg"), "changed");
}

// The extra targets point at a plain file rather than a folder. The publish carries on over the
// main connection alone and still sends all 27 files: 20 pictures and the seven base files.
TEST_F(PublisherTest, AConnectionMoreThatTheServerRefusesIsDoneWithout) {
  for (int i = 0; i < 20; ++i) dir.Write("gallery/images/p" + std::to_string(i) + ".jpg", "picture");
  dir.Write("not a folder", "x");
  options.Connections = 3;
  options.MoreConnections = [&]() -> std::unique_ptr<ITarget> {
    return std::make_unique<TWatchedTarget>(dir.File("not a folder"));
  };
  TWatchedTarget target(server);
  const TPublishResult result = Publish(target);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(result.FilesSent, 27);
  EXPECT_EQ(ServerFiles().size(), 27u);
}

TEST_F(PublisherTest, RecordSparesWhatArrivedAndRemovesOnlyWhatItSent) {
  TWatchedTarget first(server);
  ASSERT_EQ(Publish(first).Outcome, TPublishOutcome::Done);

  TWatchedTarget again(server);
  const TPublishResult unchanged = Publish(again);
  EXPECT_EQ(unchanged.Outcome, TPublishOutcome::Done);
  EXPECT_EQ(again.uploads + again.lists, 0) << "nothing changed: the server is not even asked";

  // One page grows, one thumbnail goes and the user adds a file on the server. Only the page is
  // resent, only the thumbnail is removed, and the user's file stays because this publisher never
  // sent it.
  dir.Write("gallery/page1.html", "<html>one, longer now</html>");
  fs::remove(dir.File("gallery/thumbnails/a_thumb.jpg"));
  dir.Write("server/mine.txt", "the user's own file");
  TWatchedTarget changed(server);
  const TPublishResult result = Publish(changed);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_THAT(result.ToSend, ElementsAre("page1.html"));
  EXPECT_THAT(result.ToRemove, ElementsAre("thumbnails/a_thumb.jpg"));
  std::map<std::string, std::string> expected = Expected();
  expected.erase("thumbnails/a_thumb.jpg");
  expected["mine.txt"] = "the user's own file";
  EXPECT_EQ(ServerFiles(), expected);
}

// Removing the gallery index makes each round a first publish. A server file under one of the
// gallery's names is put to ReplaceExisting. Declining refuses before any upload; accepting
// overwrites it.
TEST_F(PublisherTest, FirstPublishOverFilesOfTheGallerysNamesAsks) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace);
    fs::remove_all(server);
    test::RemoveGalleryIndex(gallery);
    dir.Write("server/page1.html", "someone else's page");
    host.replace = replace;
    TWatchedTarget target(server);
    const TPublishResult result = Publish(target);
    EXPECT_THAT(host.asked, ElementsAre("page1.html"));
    if (replace) {
      EXPECT_EQ(result.Outcome, TPublishOutcome::Done);
      EXPECT_EQ(ServerFiles(), Expected());
    } else {
      EXPECT_EQ(result.Outcome, TPublishOutcome::Refused);
      EXPECT_EQ(target.uploads, 0);
      EXPECT_EQ(test::ReadFileBytes(dir.File("server/page1.html")), "someone else's page");
    }
  }
}

// Verify checks the server against the record. The deleted stylesheet and the hand-edited page are
// both resent, the stylesheet first because pages come last.
TEST_F(PublisherTest, VerifySendsAgainWhatTheServerLostOrChanged) {
  TWatchedTarget first(server);
  ASSERT_EQ(Publish(first).Outcome, TPublishOutcome::Done);
  fs::remove(dir.File("server/style.css"));
  dir.Write("server/page1.html", "changed by hand on the server");
  options.Verify = true;
  TWatchedTarget target(server);
  const TPublishResult result = Publish(target);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done);
  EXPECT_THAT(result.ToSend, ElementsAre("style.css", "page1.html"));
  EXPECT_EQ(ServerFiles(), Expected());
}

// Three uploads succeed and the fourth fails permanently. The resumed run therefore uploads the
// other four of the seven files.
TEST_F(PublisherTest, InterruptedPublishResumesWithoutSendingTwice) {
  TWatchedTarget broken(server);
  broken.failUploadsFrom = 3;
  const TPublishResult stopped = Publish(broken);
  EXPECT_EQ(stopped.Outcome, TPublishOutcome::Failed);
  EXPECT_EQ(stopped.FilesSent, 3);
  EXPECT_FALSE(fs::exists(dir.File("server/index.html"))) << "the start page comes last";

  TWatchedTarget resumed(server);
  const TPublishResult result = Publish(resumed);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done);
  EXPECT_EQ(resumed.uploads, 4);
  EXPECT_EQ(ServerFiles(), Expected()) << "the left temporary file is gone too";
}

TEST_F(PublisherTest, KilledPublishTakesWhatTheServerShowsArrivedWhole) {
  // The name the file travels under before it is renamed into place.
  const std::string path = "images/a b#c%d.jpg", temporary = TemporaryUploadName(path);
  const std::string local = dir.File("gallery/" + path);
  const std::int64_t size = static_cast<std::int64_t>(fs::file_size(local));
  const std::string hash = *FileContentHash(local);
  struct TCase {
    const char* state;
    std::int64_t recordedSize;  // of the temporary name: -1 while it is on its way
    bool temporaryOnServer;
    int uploads;
    bool underTemporaryName = true;
  } cases[] = {
      {"renamed into place, killed before the record", size, false, 0},
      {"whole under the temporary name, killed before the rename", size, true, 1},
      {"killed on the way", -1, false, 1},
      // Its temporary name was never on the server: the file in place may be the old one.
      {"a target that puts the file in place itself", size, false, 1, false},
  };
  TWatchedTarget first(server);
  ASSERT_EQ(Publish(first).Outcome, TPublishOutcome::Done);
  for (const TCase& c : cases) {
    {
      TGalleryIndex index;
      ASSERT_EQ(index.Open(gallery), TGalleryIndex::TOpened::Found);
      // Rewrites the record as a killed publish would leave it: nothing for the final path, and an
      // entry for the temporary name holding the recorded size, or -1, and the hash.
      index.ForgetPublished("file://" + server, path);
      index.RecordPublished("file://" + server, temporary, {c.recordedSize, hash});
    }
    // For the case killed before the rename, the server's whole copy is moved under the temporary
    // name.
    if (c.temporaryOnServer) fs::rename(dir.File("server/" + path), dir.File("server/" + temporary));
    TWatchedTarget resumed(server);
    resumed.underTemporaryName = c.underTemporaryName;
    const TPublishResult result = Publish(resumed);
    ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << c.state << ": " << result.Error.Message;
    EXPECT_EQ(resumed.uploads, c.uploads) << c.state;
    EXPECT_EQ(ServerFiles(), Expected()) << c.state;
    // A publish after each resume must find nothing to do, which shows the record was completed
    // under the final name.
    TWatchedTarget again(server);
    Publish(again);
    EXPECT_EQ(again.uploads + again.lists, 0) << c.state << ": recorded";
  }
}

// The second upload fails transiently once; one retry completes the publish.
TEST_F(PublisherTest, TransientFailureIsTriedAgain) {
  TWatchedTarget flaky(server);
  flaky.failUploadsFrom = 1;
  flaky.failKind = TTargetFailure::Transient;
  const TPublishResult result = Publish(flaky);
  ASSERT_EQ(result.Outcome, TPublishOutcome::Done) << result.Error.Message;
  EXPECT_EQ(host.retries, 1);
  EXPECT_EQ(ServerFiles(), Expected());
}

// A link to a page that does not exist makes the check fail. Nothing is uploaded until the host
// answers goOn, and then the same target publishes.
TEST_F(PublisherTest, CheckProblemStopsUnlessTheUserGoesOn) {
  dir.Write("gallery/page1.html", "<html><a href=\"missing.html\">x</a></html>");
  options.Check = true;
  TWatchedTarget target(server);
  const TPublishResult stopped = Publish(target);
  EXPECT_EQ(stopped.Outcome, TPublishOutcome::CheckFailed);
  EXPECT_THAT(stopped.Check.Problems, Not(IsEmpty()));
  EXPECT_EQ(target.uploads, 0);
  host.goOn = true;
  EXPECT_EQ(Publish(target).Outcome, TPublishOutcome::Done);
}

// The rename of page1.html lands, but its answer is lost. After one retry the publish completes,
// and the next publish sends nothing, so the file counts as published.
TEST_F(PublisherTest, ARenameWhoseAnswerWasLostIsTakenFromTheServer) {
  TWatchedTarget target(server);
  target.loseAnswerOf = "page1.html";
  const TPublishResult first = Publish(target);
  ASSERT_EQ(first.Outcome, TPublishOutcome::Done) << first.Error.Message;
  EXPECT_EQ(ServerFiles(), Expected());
  EXPECT_EQ(host.retries, 1);
  EXPECT_EQ(Publish(target).FilesSent, 0);
}

}  // namespace
}  // namespace zelvora
