// The gallery writer's rules, on a file system in memory: what is made
// again, what is asked, what is left alone, and what may be removed.

#include "generation/GalleryWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/MemoryFileSystem.h"
#include "support/TestSupport.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using test::TMemoryFileSystem;

class GalleryWriterTest : public ::testing::Test {
 protected:
  GalleryWriterTest() : gallery(dir.File("g")) {
    fs::create_directories(gallery);
    disk.Put("/src/a.jpg", "picture a");
  }
  std::string In(const std::string& name) const { return gallery + "/" + name; }
  TGalleryFile Thumb(const std::string& name = "t/a_thumb.jpg") {
    TGalleryFile file;
    file.Path = In(name);
    file.Source = "/src/a.jpg";
    file.SourceStamp = disk.SourceStamp(file.Source);
    file.Fingerprint = "quality 75";
    file.Width = 120;
    return file;
  }
  TPut Put(TGalleryWriter& writer, const TGalleryFile& file, bool ask = false) {
    TGalleryWriter::TAsk question;
    if (ask)
      question = [this](const std::string& path, TReplaceReason reason) {
        asked.emplace_back(path.substr(gallery.size() + 1), reason);
        return answer;
      };
    return writer.PutFile(file, question, [&] { return disk.WriteFile(file.Path, "new"); });
  }
  TPut PutText(TGalleryWriter& writer, const std::string& name, const std::string& text) {
    return writer.PutText(TIndexKind::Page, In(name), text,
                          [this](const std::string& p, const std::string& t) {
                            return disk.WriteFile(p, t);
                          });
  }

  test::TempDir dir;
  std::string gallery;
  TMemoryFileSystem disk;
  std::vector<std::pair<std::string, TReplaceReason>> asked;
  bool answer = true;
};

TEST_F(GalleryWriterTest, FileIsMadeAgainExactlyWhenSourceOptionsOrItsOwnBytesChanged) {
  struct TCase {
    const char* name;
    std::function<void(TGalleryWriter&, TGalleryFile&)> change;
    TPut second;
  };
  const std::vector<TCase> cases = {
      {"nothing", [](TGalleryWriter&, TGalleryFile&) {}, TPut::UpToDate},
      // Same size, same time, other bytes: only the content fingerprint tells.
      {"source swapped",
       [&](TGalleryWriter&, TGalleryFile& f) {
         disk.Put(f.Source, "picture b", disk.Files[f.Source].ModifiedNs);
         f.SourceStamp = disk.SourceStamp(f.Source);
       },
       TPut::Written},
      {"source touched",
       [&](TGalleryWriter&, TGalleryFile& f) {
         disk.Put(f.Source, "picture a");
         f.SourceStamp = disk.SourceStamp(f.Source);
       },
       TPut::Written},
      {"source unknown", [](TGalleryWriter&, TGalleryFile& f) { f.SourceStamp.reset(); },
       TPut::Written},
      {"options", [](TGalleryWriter&, TGalleryFile& f) { f.Fingerprint = "quality 50"; },
       TPut::Written},
      {"kind", [](TGalleryWriter&, TGalleryFile& f) { f.Kind = TIndexKind::Copy; },
       TPut::Written},
      {"deleted", [&](TGalleryWriter&, TGalleryFile& f) { disk.Files.erase(f.Path); },
       TPut::Written},
      {"edited", [&](TGalleryWriter&, TGalleryFile& f) { disk.Put(f.Path, "edited"); },
       TPut::Written},
      {"always rewritten",
       [](TGalleryWriter& w, TGalleryFile&) { w.RewriteAlways(TIndexKind::Thumbnail); },
       TPut::Written},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGalleryWriter writer(disk);
    ASSERT_EQ(writer.Open(gallery, TIndexPlace::InMemory), TGalleryIndex::TOpened::Created);
    disk.Put("/src/a.jpg", "picture a", 5);
    TGalleryFile file = Thumb();
    ASSERT_EQ(Put(writer, file), TPut::Written);
    c.change(writer, file);
    EXPECT_EQ(Put(writer, file), c.second);
    // What was written is vouched for, unless nothing can vouch for it.
    EXPECT_EQ(writer.Known(file).has_value(),
              file.SourceStamp.has_value() && std::string(c.name) != "always rewritten");
  }
}

TEST_F(GalleryWriterTest, ExistingFileIsAskedAboutWithTheRightReasonAndTheAnswerHolds) {
  TGalleryWriter writer(disk);
  writer.Open(gallery, TIndexPlace::InMemory);
  disk.Put(In("images/mine.jpg"), "the user's");
  TGalleryFile mine = Thumb("images/mine.jpg");
  TGalleryFile ours = Thumb("images/a.jpg");
  ASSERT_EQ(Put(writer, ours, true), TPut::Written);  // nothing there: nothing asked
  EXPECT_EQ(Put(writer, ours, true), TPut::UpToDate);
  disk.Put(ours.Path, "retouched");
  answer = false;
  EXPECT_EQ(Put(writer, mine, true), TPut::Refused);
  EXPECT_EQ(Put(writer, ours, true), TPut::Refused);
  EXPECT_THAT(asked, ElementsAre(std::pair("images/mine.jpg", TReplaceReason::NotWritten),
                                 std::pair("images/a.jpg", TReplaceReason::ChangedByHand)));
  EXPECT_EQ(disk.Files[mine.Path].Bytes, "the user's");
  EXPECT_EQ(disk.Files[ours.Path].Bytes, "retouched");
  answer = true;
  EXPECT_EQ(Put(writer, mine, true), TPut::Written);
  EXPECT_EQ(Put(writer, mine, true), TPut::UpToDate);
}

// A copy that a stopped run wrote before its index kept the record is
// already what this run would write: taken as the gallery's, not asked
// about as changed by hand.
TEST_F(GalleryWriterTest, CopyAlreadyAsPlannedIsTakenWithoutAQuestion) {
  TGalleryWriter writer(disk);
  writer.Open(gallery, TIndexPlace::InMemory);
  TGalleryFile copy = Thumb("images/a.jpg");
  ASSERT_EQ(Put(writer, copy, true), TPut::Written);
  copy.Fingerprint = "quality 70";
  copy.PlannedBytes = "newer";
  disk.Put(copy.Path, "newer");
  EXPECT_EQ(Put(writer, copy, true), TPut::UpToDate);
  EXPECT_EQ(Put(writer, copy, true), TPut::UpToDate);  // recorded: vouched for now
  EXPECT_TRUE(asked.empty());
  disk.Put(copy.Path, "retouched");
  answer = false;
  EXPECT_EQ(Put(writer, copy, true), TPut::Refused);
  EXPECT_THAT(asked, ElementsAre(std::pair("images/a.jpg", TReplaceReason::ChangedByHand)));
}

TEST_F(GalleryWriterTest, TextThatIsThereByteForByteIsNotWrittenAgain) {
  TGalleryWriter writer(disk);
  writer.Open(gallery);
  disk.Put(In("page1.html"), "same");
  EXPECT_EQ(PutText(writer, "page1.html", "same"), TPut::UpToDate);
  EXPECT_EQ(PutText(writer, "index.html", "first"), TPut::Written);
  EXPECT_EQ(PutText(writer, "index.html", "first"), TPut::UpToDate);
  EXPECT_EQ(PutText(writer, "index.html", "second"), TPut::Written);
  EXPECT_EQ(disk.Written, std::vector<std::string>({In("index.html"), In("index.html")}));
  EXPECT_EQ(disk.Files[In("index.html")].Bytes, "second");
  writer.Close();
  // Taken as the gallery's own: a run that does not write it finds it stale.
  TGalleryWriter again(disk);
  ASSERT_EQ(again.Open(gallery), TGalleryIndex::TOpened::Found);
  EXPECT_EQ(again.SettleStale(false, {}).Left, 2);
}

TEST_F(GalleryWriterTest, APageNotKnownAsTheGallerysOwnIsKeptUnderABackupNameFirst) {
  struct TCase {
    const char* name;
    std::function<void()> before;  // after the gallery wrote "ours"
    std::string backup;            // the name it is kept under; empty: none
    std::string kept;
  };
  const std::string page = In("index.html");
  const std::vector<TCase> cases = {
      {"the gallery's own", [] {}, "", ""},
      {"changed by hand", [&] { disk.Put(page, "edited"); }, "index.html.kept", "edited"},
      {"never the gallery's", [&] { disk.Put(page, "theirs"); }, "index.html.kept", "theirs"},
      {"backup name taken",
       [&] {
         disk.Put(page, "edited");
         disk.Put(page + ".kept", "older");
       },
       "index.html.kept-2", "edited"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    disk.Files.clear();
    TGalleryWriter writer(disk);
    writer.Open(gallery, TIndexPlace::InMemory);
    if (std::string_view(c.name) != "never the gallery's") {
      ASSERT_EQ(PutText(writer, "index.html", "ours"), TPut::Written);
    }
    c.before();
    EXPECT_EQ(PutText(writer, "index.html", "new"), TPut::Written);
    EXPECT_EQ(disk.Files[page].Bytes, "new");
    if (c.backup.empty()) {
      EXPECT_THAT(writer.KeptAside(), IsEmpty());
    } else {
      EXPECT_THAT(writer.KeptAside(), ElementsAre(std::pair(page, In(c.backup))));
      EXPECT_EQ(disk.Files[In(c.backup)].Bytes, c.kept);
    }
  }
}

TEST_F(GalleryWriterTest, StaleFilesGoOnlyWhileTheGallerysOwnAndInsideItsFolder) {
  const std::vector<std::string> names = {"kept.html",      "old.html",      "edited.html",
                                          "gone.html",      "protected.html", "lnk/victim.txt"};
  {
    TGalleryWriter first(disk);
    ASSERT_EQ(first.Open(gallery), TGalleryIndex::TOpened::Created);
    for (const std::string& name : names)
      ASSERT_EQ(PutText(first, name, "page " + name), TPut::Written);
    EXPECT_EQ(PutText(first, "../up.html", "page"), TPut::Outside);
  }
  disk.Put(In("edited.html"), "mine now");
  disk.Files.erase(In("gone.html"));
  // The folder is now a link out, to a file that looks just as recorded.
  disk.Files["/outside/victim.txt"] = disk.Files[In("lnk/victim.txt")];
  disk.Files.erase(In("lnk/victim.txt"));
  disk.Links[In("lnk")] = "/outside";
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "remove" : "count");
    TGalleryWriter again(disk);
    ASSERT_EQ(again.Open(gallery), TGalleryIndex::TOpened::Found);
    ASSERT_EQ(PutText(again, "kept.html", "page kept.html"), TPut::UpToDate);
    const TGalleryWriter::TStale stale = again.SettleStale(
        remove, [&](const std::string& path) { return path == In("protected.html"); });
    EXPECT_EQ(stale.Left, remove ? 0 : 1);
    EXPECT_EQ(stale.Removed, remove ? 1 : 0);
  }
  EXPECT_THAT(disk.Removed, ElementsAre(In("old.html")));
  EXPECT_TRUE(disk.FileExists("/outside/victim.txt"));
  TGalleryWriter writer(disk);
  writer.Open(gallery, TIndexPlace::InMemory);
  EXPECT_EQ(PutText(writer, "lnk/victim.txt", "other"), TPut::Outside);
  EXPECT_EQ(disk.Files["/outside/victim.txt"].Bytes, "page lnk/victim.txt");
  EXPECT_TRUE(disk.FileExists(In("edited.html")));
}

TEST_F(GalleryWriterTest, OnDiskNoWriteGoesThroughALinkOutOfTheGallery) {
  // The real file system: folders are looked at once, each file on its own.
  dir.Write("outside/theirs.html", "theirs");
  fs::create_directories(In("sub"));
  fs::create_directory_symlink(dir.File("outside"), In("out"));
  fs::create_symlink(dir.File("outside/theirs.html"), In("sub/leaf.html"));
  TRealFileSystem real;
  TGalleryWriter writer(real);
  writer.Open(gallery, TIndexPlace::InMemory);
  auto put = [&](const std::string& name) {
    return writer.PutText(TIndexKind::Page, In(name), "page",
                          [&](const std::string& path, const std::string& text) {
                            return real.WriteFile(path, text);
                          });
  };
  EXPECT_EQ(put("sub/a.html"), TPut::Written);
  EXPECT_EQ(put("sub/leaf.html"), TPut::Outside);
  EXPECT_EQ(put("out/theirs.html"), TPut::Outside);
  EXPECT_EQ(put("out/new.html"), TPut::Outside);
  EXPECT_EQ(test::ReadFileBytes(dir.File("outside/theirs.html")), "theirs");
  EXPECT_FALSE(fs::exists(dir.File("outside/new.html")));
}

TEST_F(GalleryWriterTest, IndexBelongsToOneFolderAndOneRunAtATime) {
  {
    TGalleryWriter first(disk);
    ASSERT_EQ(first.Open(gallery), TGalleryIndex::TOpened::Created);
    TGalleryWriter second(disk);
    EXPECT_EQ(second.Open(gallery), TGalleryIndex::TOpened::InUse);
    first.Close();
    EXPECT_EQ(second.Open(gallery), TGalleryIndex::TOpened::Found);
  }
  const std::string copied = dir.File("copy");
  fs::create_directories(copied);
  fs::copy_file(In(std::string(TGalleryIndex::kFileName)),
                copied + "/" + std::string(TGalleryIndex::kFileName));
  TGalleryWriter elsewhere(disk);
  EXPECT_EQ(elsewhere.Open(copied), TGalleryIndex::TOpened::SetAside);
}

TEST_F(GalleryWriterTest, FolderHoldsAGalleryByItsOwnIndexOrByItsListAndOptions) {
  struct TCase {
    const char* name;
    std::vector<std::string> files;
    bool earlierIndex;
    bool holds;
  };
  const std::vector<TCase> cases = {
      {"empty", {}, false, false},
      {"the user's site", {"index.html", "page1.html"}, false, false},
      {"a list alone", {"ImageIndex.igl"}, false, false},
      {"options alone", {"GalleryOptions.gof"}, false, false},
      {"a gallery made before the index", {"ImageIndex.igl", "GalleryOptions.gof"}, false, true},
      {"its own index", {}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(gallery);
    fs::create_directories(gallery);
    disk.Files.clear();
    for (const std::string& name : c.files) disk.Put(In(name), "theirs");
    if (c.earlierIndex) TGalleryWriter(disk).Open(gallery);
    TGalleryWriter writer(disk);
    writer.Open(gallery);
    EXPECT_EQ(writer.HoldsGallery(), c.holds);
  }
}

TEST_F(GalleryWriterTest, WithdrawingTakesBackOnlyAnIndexThisRunMade) {
  const std::string index = In(std::string(TGalleryIndex::kFileName));
  TGalleryWriter writer(disk);
  ASSERT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::Created);
  writer.Withdraw();
  EXPECT_FALSE(fs::exists(index));
  ASSERT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::Created);
  ASSERT_EQ(Put(writer, Thumb()), TPut::Written);
  writer.Close();
  ASSERT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::Found);
  writer.Withdraw();
  EXPECT_TRUE(fs::exists(index));
  // The folder is free again for the next run.
  EXPECT_EQ(TGalleryWriter(disk).Open(gallery), TGalleryIndex::TOpened::Found);
}

// A database of another program, or of a later version of this one.
void WriteDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(GalleryWriterTest, IndexThatCannotBeTrustedIsSetAsideAndVouchesForNothing) {
  const std::string index = In(std::string(TGalleryIndex::kFileName));
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"damaged", [&] { dir.Write("g/" + std::string(TGalleryIndex::kFileName), std::string(3000, 'x')); }},
      {"cut",
       [&] {
         const std::string bytes = test::ReadFileBytes(index);
         dir.Write("g/" + std::string(TGalleryIndex::kFileName), bytes.substr(0, bytes.size() / 2));
       }},
      {"foreign",
       [&] {
         fs::remove(index);
         WriteDatabase(index, "CREATE TABLE files (path TEXT PRIMARY KEY, kind TEXT)");
       }},
      {"newer", [&] { WriteDatabase(index, "PRAGMA user_version=99"); }},
  };
  for (const auto& [name, spoil] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(gallery);
    fs::create_directories(gallery);
    {
      TGalleryWriter writer(disk);
      ASSERT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::Created);
      ASSERT_EQ(Put(writer, Thumb()), TPut::Written);
    }
    spoil();
    TGalleryWriter writer(disk);
    EXPECT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::SetAside);
    EXPECT_TRUE(fs::exists(index + std::string(TGalleryIndex::kSetAsideSuffix)));
    EXPECT_FALSE(writer.Known(Thumb()));
  }
}

TEST_F(GalleryWriterTest, TemporaryFilesOfEndedRunsGoThoseOfLiveOnesStay) {
  // A process id no process has: the largest the system allows.
  const std::string dead = ".zelvora-4194304-1.tmp";
  const std::string live = ".zelvora-" + std::to_string(::getppid()) + "-1.tmp";
  for (const std::string& name : {dead, live, std::string(".zelvora-x.tmp")})
    disk.Put(In("t/" + name), "part");
  TGalleryWriter writer(disk);
  writer.Open(gallery, TIndexPlace::InMemory);
  Put(writer, Thumb());
  EXPECT_THAT(disk.Removed, ElementsAre(In("t/" + dead)));
}

// The files a folder's state names are kept exactly while each is on disk
// as stamped, whether they were looked at ahead, while the run did other
// work, or when kept; looks taken ahead for another list are never used.
TEST_F(GalleryWriterTest, FilesLookedAtAheadAreKeptExactlyAsWhenLookedAtLater) {
  const std::string folder = gallery + "/";
  const auto stampOf = [&](const std::string& name) { return *disk.Stamp(In(name)); };
  disk.Put(In("t/a_thumb.jpg"), "thumb");
  disk.Put(In("page1.html"), "page");
  TFolderState kept;
  kept.Files.Add("t/a_thumb.jpg", stampOf("t/a_thumb.jpg"));
  kept.Files.Add("page1.html", stampOf("page1.html"));
  {
    TGalleryIndex index;
    ASSERT_EQ(index.Open(gallery), TGalleryIndex::TOpened::Created);
    ASSERT_TRUE(index.RecordFolderState(folder, "digest", EncodeFolderState(kept)));
  }
  TFolderFiles other;  // as many files, one of them gone
  other.Add("t/a_thumb.jpg", stampOf("t/a_thumb.jpg"));
  other.Add("gone.html", stampOf("page1.html"));
  const test::TMemoryFileSystem before = disk;
  struct TCase {
    const char* name;
    std::function<void()> change;
    const TFolderFiles& files;
    bool keeps;
  };
  const std::vector<TCase> cases = {
      {"unchanged", [] {}, kept.Files, true},
      {"edited", [&] { disk.Put(In("page1.html"), "edited"); }, kept.Files, false},
      {"gone", [&] { disk.Files.erase(In("page1.html")); }, kept.Files, false},
      {"another list", [] {}, other, false},
  };
  for (const TCase& c : cases) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", looked at ahead" : ""));
      disk = before;
      c.change();
      TGalleryWriter writer(disk);
      if (ahead) writer.OpenAhead(gallery);
      ASSERT_EQ(writer.Open(gallery), TGalleryIndex::TOpened::Found);
      EXPECT_EQ(writer.KeepUnchanged(folder, c.files), c.keeps);
    }
  }
}

// A copy the user keeps that already holds its picture's bytes (a gallery
// whose index was set aside) becomes the gallery's own, so that later runs
// neither ask nor look at it again; any other stays the user's, asked about
// each time.
TEST_F(GalleryWriterTest, KeptCopyThatIsThePictureBecomesTheGallerysOwn) {
  struct TCase {
    const char* name;
    std::string there;
    bool sourceBytes;
    bool askedAgain;
  };
  const std::vector<TCase> cases = {
      {"the picture's bytes", "picture a", true, false},
      {"other bytes, same size", "picture b", true, true},
      {"not a plain copy", "picture a", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    answer = false;
    TGalleryWriter writer(disk);
    writer.Open(gallery, TIndexPlace::InMemory);
    TGalleryFile copy = Thumb("images/a.jpg");
    copy.Kind = TIndexKind::Copy;
    copy.SourceBytes = c.sourceBytes;
    disk.Put(copy.Path, c.there);
    EXPECT_EQ(Put(writer, copy, true), TPut::Refused);
    EXPECT_EQ(Put(writer, copy, true), c.askedAgain ? TPut::Refused : TPut::UpToDate);
    EXPECT_EQ(asked.size(), c.askedAgain ? 2u : 1u);
    EXPECT_EQ(disk.Files[copy.Path].Bytes, c.there);
  }
}

// A disk that matches names whatever their case, and counts what it is asked.
class TCaseBlindDisk : public TMemoryFileSystem {
 public:
  bool FileExists(const std::string& path) override {
    asked.push_back(path);
    for (const auto& [name, file] : Files)
      if (SameText(name, path)) return true;
    return false;
  }
  std::vector<std::string> asked;
};

// The files a run would replace in a folder without a gallery: found
// whatever case the disk matches names in, and looked at only where the
// folder's listing may hold them.
TEST_F(GalleryWriterTest, ExistingFilesAreLookedAtOnlyWhereTheListingMayHoldThem) {
  TCaseBlindDisk blind;
  blind.Put(In("index.html"), "mine");
  blind.Put(In("Photo.JPG"), "mine");
  blind.Put(In("other/x.jpg"), "mine");
  blind.Put(In("other/\xE2\x84\xAA.jpg"), "mine");  // the Kelvin sign folds to "k"
  blind.Put(In("mine/a.jpg"), "mine");
  TGalleryWriter writer(blind);
  writer.Open(gallery, TIndexPlace::InMemory);
  const std::vector<std::string> planned = {
      In("index.html"),  In("photo.jpg"),   In("image1.html"),         In("thumbnails/a.jpg"),
      In("other/k.jpg"), In("other/y.jpg"), In("mine/\xC3\xA9.jpg"), In("mine/b.jpg")};
  EXPECT_THAT(writer.ExistingFiles(planned), ElementsAre(In("index.html"), In("photo.jpg")));
  // Neither a name the listing lacks nor one in a folder that is not there;
  // a name outside ASCII, or any in a folder holding such names, is asked.
  EXPECT_THAT(blind.asked, ElementsAre(In("index.html"), In("photo.jpg"), In("other/k.jpg"),
                                       In("other/y.jpg"), In("mine/\xC3\xA9.jpg")));
}

// What a put wrote is looked at once: the caller takes its size from the
// writer, and a published picture is not looked at again when asked where
// it was taken.
TEST_F(GalleryWriterTest, WrittenFileIsLookedAtOnce) {
  TGalleryWriter writer(disk);
  writer.Open(gallery, TIndexPlace::InMemory);
  TGalleryFile copy = Thumb("images/a.jpg");
  copy.Kind = TIndexKind::Copy;
  for (const TGalleryFile& file : {Thumb(), copy}) {
    ASSERT_EQ(Put(writer, file), TPut::Written);
    ASSERT_TRUE(writer.PutStamp());
    EXPECT_EQ(writer.PutStamp()->Size, 3);  // "new"
  }
  EXPECT_EQ(writer.Seen(Thumb().Path), nullptr);
  ASSERT_NE(writer.Seen(copy.Path), nullptr);
  EXPECT_EQ(writer.Seen(copy.Path)->Stamp, disk.Look(copy.Path)->Stamp);
  // Not the gallery's: nothing to tell.
  TGalleryFile own = copy;
  own.Source = own.Path;
  EXPECT_EQ(Put(writer, own), TPut::Written);
  EXPECT_FALSE(writer.PutStamp());
}

// Folders are searched for what a killed run left only after a run that
// did not let the index go in order: one that did leaves none. While the
// run holds the folder, a temporary file of another process is a left
// one, whether that process lives or not (copied in from elsewhere).
TEST_F(GalleryWriterTest, LeftTemporaryFilesAreSoughtOnlyAfterARunThatWasKilled) {
  const std::string dead = In("t/.zelvora-4194304-1.tmp");
  const std::string live = In("t/.zelvora-" + std::to_string(::getppid()) + "-1.tmp");
  const auto run = [&](bool killed) {
    disk.Put(dead, "part");
    disk.Put(live, "part");
    disk.Removed.clear();
    {
      TGalleryWriter writer(disk);
      writer.Open(gallery);
      Put(writer, Thumb());
    }
    // What a killed run leaves beside the index: SQLite's log.
    if (killed) dir.Write("g/" + std::string(TGalleryIndex::kFileName) + "-wal", "");
    return disk.Removed;
  };
  EXPECT_THAT(run(false), UnorderedElementsAre(dead, live));  // a new index knows no earlier run
  EXPECT_THAT(run(true), IsEmpty());  // the one before ended in order
  EXPECT_THAT(run(false), UnorderedElementsAre(dead, live));  // the one before was killed
  EXPECT_THAT(run(false), IsEmpty());
}

}  // namespace
}  // namespace zelvora
