// The gallery index through the run: what a run made again, left alone,
// resumed and removed, always compared with a gallery made fresh from the
// same pictures and options.

#include "generation/GalleryIndex.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/FolderState.h"
#include "generation/GenerationRun.h"
#include "support/PictureWriters.h"
#include "support/QuietRunHost.h"
#include "support/TestFileSystem.h"
#include "support/TestSupport.h"
#include "util/ContentHash.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::TempDir;
using test::TTestFileSystem;
using TFiles = std::map<std::string, std::string>;

class GalleryIndexTest : public ::testing::Test {
 protected:
  GalleryIndexTest() {
    output = dir.File("out") + "/";
    // A plain copy, a converted BMP and a reduced large picture.
    pictures = {dir.Write("src/a.jpg", test::MakeJpeg(test::MakePhotoLikePicture(200, 150))),
                dir.Write("src/b.bmp", test::MakeBmp(test::MakeTestPattern(120, 80))),
                dir.Write("src/c.jpg", test::MakeJpeg(test::MakePhotoLikePicture(800, 500)))};
    // Taken a while ago: a picture changed just now is read again each run.
    for (const std::string& picture : pictures)
      fs::last_write_time(picture, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    options.ThumbTableRowCount = 2;
    options.ThumbTableColumnCount = 2;
    options.Image_LimitWebPageImageSize = true;
    options.Image_ResizeSrcImages = true;
    options.Image_MaxWidth = 640;
    options.Image_MaxHeight = 600;
    host.OverwriteReply = TOverwriteReply::Yes;
  }

  TRunOutcome RunInto(const std::string& folder, TTestFileSystem& disk, bool clean = false) {
    TImageGalleryList list;
    for (const std::string& picture : pictures) list.AddFile(picture);
    if (editList) editList(list);
    TGallerySet runOptions = options;
    runOptions.OutputFolder = folder;
    TGenerationParams params = ParamsForOptions(runOptions);
    params.RemoveStaleFiles = clean;
    params.InitialOverwriteAnswer = initialAnswer;
    const char* dataDir = std::getenv("ZELVORA_DATA_DIR");
    params.PageStyleFolder = std::string(dataDir ? dataDir : ".") + "/PageStyle";
    TGenerationRun run(host, disk);
    const TRunOutcome outcome = run.Execute(list, runOptions, params);
    staleLeft = run.StaleFilesLeft();
    staleRemoved = run.StaleFilesRemoved();
    indexState = run.IndexState();
    return outcome;
  }
  // Runs into the output folder; what it wrote is in written.
  TRunOutcome Run(bool clean = false) {
    TTestFileSystem disk;
    const TRunOutcome outcome = RunInto(output, disk, clean);
    written = disk.WrittenBelow(dir.File("out"));
    return outcome;
  }
  // The picture files among written.
  std::vector<std::string> PicturesWritten() const {
    std::vector<std::string> files;
    for (const std::string& name : written)
      if (name.ends_with(".jpg") || name.ends_with(".bmp"))
        files.push_back(name);
    return files;
  }
  // The output folder holds what a run into an empty folder makes.
  void ExpectSameAsFresh() {
    const std::string fresh = dir.File("fresh" + std::to_string(++freshRuns)) + "/";
    TTestFileSystem disk;
    ASSERT_EQ(RunInto(fresh, disk), TRunOutcome::Done);
    const TFiles expected = test::GalleryFilesBelow(fresh);
    const TFiles actual = test::GalleryFilesBelow(output);
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected)
      EXPECT_TRUE(actual.count(name) && actual.at(name) == bytes) << name;
  }
  std::string IndexFile() const { return output + std::string(TGalleryIndex::kFileName); }

  TempDir dir;
  std::string output;
  std::vector<std::string> pictures;
  TGallerySet options;
  test::TQuietRunHost host;
  std::vector<std::string> written;
  int staleLeft = 0, staleRemoved = 0, freshRuns = 0;
  int initialAnswer = kOverwriteAsk;
  std::function<void(TImageGalleryList&)> editList;
  TGalleryIndex::TOpened indexState = TGalleryIndex::TOpened::Unavailable;
};

TEST_F(GalleryIndexTest, UnchangedRunWritesNothingAndAsksNothing) {
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(indexState, TGalleryIndex::TOpened::Created);
  host.Asked = 0;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(indexState, TGalleryIndex::TOpened::Found);
  EXPECT_THAT(written, IsEmpty());
  EXPECT_EQ(host.Asked, 0);
  EXPECT_EQ(staleLeft, 0);
  // "Always" rewrites every copy, and nothing else.
  initialAnswer = kOverwriteAlways;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_THAT(written, ElementsAre("images/a.jpg", "images/b.jpg", "images/c.jpg"));
  ExpectSameAsFresh();
}

// A re-run over the very same input takes the folder as the last run left
// it; anything that changed since makes again what it shapes.
// What the run wrote, it records with a hash of its bytes: publishing need
// not read the file again. Plain copies are not read to tell.
TEST_F(GalleryIndexTest, EveryPageAndPictureWrittenIsRecordedWithItsContentHash) {
  ASSERT_EQ(Run(), TRunOutcome::Done);
  TGalleryIndex index;
  ASSERT_EQ(index.Open(output), TGalleryIndex::TOpened::Found);
  const auto hashes = index.WrittenContentHashes();
  int checked = 0;
  for (const auto& [name, bytes] : test::GalleryFilesBelow(output)) {
    if (!name.ends_with(".html") && !name.starts_with("thumbnails/")) continue;
    SCOPED_TRACE(name);
    ASSERT_TRUE(hashes.contains(name));
    EXPECT_EQ(hashes.at(name).ContentHash, ContentHashOf(bytes));
    ++checked;
  }
  EXPECT_GE(checked, 4);
}

TEST_F(GalleryIndexTest, FolderTakenAsItWasOnlyWhileInputAndFilesAreUnchanged) {
  const auto rows = [&](const std::string& table) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open(IndexFile().c_str(), &db) == SQLITE_OK)
      sqlite3_exec(
          db, ("SELECT count(*) FROM " + table).c_str(),
          [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            return 0;
          },
          &count, nullptr);
    sqlite3_close(db);
    return count;
  };
  struct TCase {
    const char* name;
    std::function<void()> change, undo;
    std::vector<std::string> remade;
  };
  const std::vector<TCase> cases = {
      {"nothing", [] {}, [] {}, {}},
      {"page deleted", [&] { fs::remove(output + "image2.html"); }, [] {}, {"image2.html"}},
      {"thumbnail changed by hand",
       [&] { std::ofstream(output + "thumbnails/a_thumb.jpg", std::ios::app) << "x"; }, [] {},
       {"thumbnails/a_thumb.jpg"}},
      {"order of the list",
       [&] { editList = [](TImageGalleryList& list) { list.Exchange(0, 1); }; },
       [&] { editList = nullptr; }, {"image1.html", "image2.html"}},
      {"option of the pages alone", [&] { options.CustomPageTitle = "Holidays"; },
       [&] { options.CustomPageTitle.clear(); }, {"image1.html", "image2.html", "image3.html"}},
      {"language", [] { SetInterfaceText(TextId::ImageWord, "Bild"); }, [] { ResetInterfaceTexts(); },
       {"image1.html", "image2.html", "image3.html"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(output);
    ASSERT_EQ(Run(), TRunOutcome::Done);
    EXPECT_EQ(rows("folders"), 1);
    c.change();
    ASSERT_EQ(Run(), TRunOutcome::Done);
    std::vector<std::string> remade;
    for (const std::string& name : written)
      if (name.ends_with(".jpg") || name.starts_with("image")) remade.push_back(name);
    EXPECT_EQ(remade, c.remade);
    EXPECT_EQ(rows("folders"), 1);
    // What the index knows of the pictures stays for the run after.
    EXPECT_EQ(rows("sources"), 3);
    ExpectSameAsFresh();
    c.undo();
  }
}

// In a gallery of albums, a picture of the list that no album takes (its
// file has gone) is named on every run as on the first: nothing is
// written again.
TEST_F(GalleryIndexTest, AlbumsNameThePicturesNoAlbumTakesAsTheFirstRunDid) {
  options.Albums = TAlbums::Folders;
  editList = [&](TImageGalleryList& list) {
    list.AddListedFile(dir.File("src/gone.jpg"));
    list.Move(list.Count() - 1, 0);
  };
  ASSERT_EQ(Run(), TRunOutcome::Done);
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_THAT(written, IsEmpty());
  ExpectSameAsFresh();
}

TEST_F(GalleryIndexTest, ModernPagesKeepTheirOwnFilesWhenOnlyTheThumbnailsChange) {
  options.PageStyle = TPageStyle::Modern;
  options.Image_MaxWidth = options.Image_MaxHeight = 4000;  // c keeps its size
  pictures.push_back(
      dir.Write("src/d.jpg", test::MakeJpeg(test::MakePhotoLikePicture(2400, 1200))));
  ASSERT_EQ(Run(), TRunOutcome::Done);
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_THAT(written, IsEmpty());
  // Another thumbnail quality makes the thumbnails again; the modern
  // pages' own files do not depend on it.
  options.Thumb_JPEGQuality = 50;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_THAT(PicturesWritten(),
              ElementsAre("thumbnails/a_thumb.jpg", "thumbnails/b_thumb.jpg",
                          "thumbnails/c_thumb.jpg", "thumbnails/d_thumb.jpg"));
  EXPECT_TRUE(fs::exists(output + "images/display/1920/d.jpg"));
  EXPECT_TRUE(fs::exists(output + "thumbnails/h540/d_thumb.jpg"));
  ExpectSameAsFresh();
}

TEST_F(GalleryIndexTest, ReplacedPictureMakesExactlyItsFilesAgain) {
  // Same name, other content, the same size and the same time: written
  // over the old file (cp --preserve=timestamps), or moved in its place.
  const std::string replacement = test::MakeBmp(test::MakeTestPattern(120, 80, 7));
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "moved in");
    fs::remove_all(output);
    dir.Write("src/b.bmp", test::MakeBmp(test::MakeTestPattern(120, 80, 2)));
    ASSERT_EQ(Run(), TRunOutcome::Done);
    ASSERT_EQ(replacement.size(), test::ReadFileBytes(pictures[1]).size());
    const fs::file_time_type before = fs::last_write_time(pictures[1]);
    if (inPlace) {
      std::ofstream(pictures[1], std::ios::binary | std::ios::in) << replacement;
    } else {
      const std::string moved = dir.Write("b.bmp", replacement);
      fs::last_write_time(moved, before);
      fs::rename(moved, pictures[1]);
    }
    fs::last_write_time(pictures[1], before);
    ASSERT_EQ(Run(), TRunOutcome::Done);
    EXPECT_THAT(PicturesWritten(), ElementsAre("thumbnails/b_thumb.jpg", "images/b.jpg"));
    ExpectSameAsFresh();
  }
}

TEST_F(GalleryIndexTest, OptionChangeMakesAgainExactlyTheFilesItShapes) {
  struct TCase {
    const char* name;
    std::function<void(TGallerySet&)> change;
    std::vector<std::string> remade;
  };
  const std::vector<std::string> thumbnails = {"thumbnails/a_thumb.jpg", "thumbnails/b_thumb.jpg",
                                               "thumbnails/c_thumb.jpg"};
  const std::vector<TCase> cases = {
      {"thumbnail quality", [](TGallerySet& o) { o.Thumb_JPEGQuality = 50; }, thumbnails},
      {"thumbnail size", [](TGallerySet& o) { o.Thumb_MaxWidth = 80; }, thumbnails},
      {"shadow density", [](TGallerySet& o) { o.Thumb_Effects_ShadowDensity = 30; }, thumbnails},
      // Transparent parts of converted and reduced pictures lie on it too.
      {"background", [](TGallerySet& o) { o.HTMLPage_BGColor = 0x336699; },
       {"thumbnails/a_thumb.jpg", "thumbnails/b_thumb.jpg", "images/b.jpg",
        "thumbnails/c_thumb.jpg", "images/c.jpg"}},
      {"copy quality", [](TGallerySet& o) { o.Image_JPEGQuality = 50; },
       {"images/b.jpg", "images/c.jpg"}},
      {"size limit", [](TGallerySet& o) { o.Image_MaxWidth = 500; }, {"images/c.jpg"}},
      {"no limit", [](TGallerySet& o) { o.Image_LimitWebPageImageSize = false; },
       {"images/c.jpg"}},
      {"page title", [](TGallerySet& o) { o.CustomPageTitle = "Holidays"; }, {}},
  };
  const TGallerySet original = options;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(output);
    options = original;
    ASSERT_EQ(Run(), TRunOutcome::Done);
    c.change(options);
    ASSERT_EQ(Run(), TRunOutcome::Done);
    EXPECT_EQ(PicturesWritten(), c.remade);
    ExpectSameAsFresh();
  }
}

TEST_F(GalleryIndexTest, RunStoppedAtAnyWriteIsResumedWithWhatIsMissing) {
  TTestFileSystem counting;
  ASSERT_EQ(RunInto(output, counting), TRunOutcome::Done);
  const std::vector<std::string> all = counting.WrittenBelow(dir.File("out"));
  for (int n = 1; n <= counting.Attempts; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    fs::remove_all(output);
    TTestFileSystem failing;
    failing.CutAttempt = n;  // cut short as a killed run or a filling disk leaves it
    ASSERT_EQ(RunInto(output, failing), TRunOutcome::Stopped);
    ASSERT_EQ(Run(), TRunOutcome::Done);
    EXPECT_EQ(written, std::vector<std::string>(all.begin() + (n - 1), all.end()));
  }
  ExpectSameAsFresh();
}

TEST_F(GalleryIndexTest, IndexThatCannotBeTrustedIsSetAsideAndEverythingMade) {
  ASSERT_EQ(Run(), TRunOutcome::Done);
  dir.Write("out/.zelvora-index.sqlite", std::string(3000, 'x'));
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(indexState, TGalleryIndex::TOpened::SetAside);
  EXPECT_EQ(PicturesWritten().size(), 6u);
  ASSERT_EQ(Run(), TRunOutcome::Done);  // the new index holds
  EXPECT_THAT(written, IsEmpty());
  ExpectSameAsFresh();
}

TEST_F(GalleryIndexTest, SecondRunIntoTheSameFolderStopsAndSaysWhy) {
  ASSERT_EQ(Run(), TRunOutcome::Done);
  TGalleryIndex holder;
  ASSERT_EQ(holder.Open(dir.File("out")), TGalleryIndex::TOpened::Found);
  host.Texts.clear();
  ASSERT_EQ(Run(), TRunOutcome::Stopped);
  EXPECT_EQ(indexState, TGalleryIndex::TOpened::InUse);
  ASSERT_EQ(host.Texts.size(), 1u);
  EXPECT_THAT(host.Texts[0], ::testing::HasSubstr("Another run"));
  EXPECT_THAT(written, IsEmpty());
}

// Dates taken are kept for a source while its size and time hold, also in
// an index an earlier version made without them; dates of pictures a run
// no longer had go.
TEST(GalleryIndexDates, KeptWhileTheSourceIsUnchangedAndOldIndexesTakeThem) {
  TempDir dir;
  const std::string folder = dir.File("out");
  fs::create_directories(folder);
  const TFileStamp stamp{1200, 1'700'000'000'000'000'000};
  const TTakenDate taken{45000.5, 45000.25, TDateSource::Exif};
  const auto reopen = [&](TGalleryIndex& index) {
    index.Close();
    return index.Open(folder);
  };
  for (const bool fromVersion2 : {false, true}) {
    fs::remove(folder + "/" + std::string(TGalleryIndex::kFileName));
    TGalleryIndex index;
    ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Created);
    if (fromVersion2) {
      index.Close();
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((folder + "/" + std::string(TGalleryIndex::kFileName)).c_str(), &db),
                SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "DROP TABLE taken_dates; PRAGMA user_version=2", nullptr,
                             nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(db);
      ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Found);
    }
    ASSERT_TRUE(index.RecordTakenDate("/pictures/a.jpg", stamp, taken));
    ASSERT_TRUE(index.RecordTakenDate("/pictures/gone.jpg", stamp, taken));
    ASSERT_EQ(reopen(index), TGalleryIndex::TOpened::Found);
    const std::optional<TTakenDate> found = index.FindTakenDate("/pictures/a.jpg", stamp);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Shown, taken.Shown);
    EXPECT_EQ(found->SortKey, taken.SortKey);
    EXPECT_EQ(found->Source, TDateSource::Exif);
    for (const TFileStamp& changed : {TFileStamp{1201, stamp.ModifiedNs}, TFileStamp{1200, 5}})
      EXPECT_FALSE(index.FindTakenDate("/pictures/a.jpg", changed));
    index.ForgetOtherTakenDates();
    ASSERT_EQ(reopen(index), TGalleryIndex::TOpened::Found);
    EXPECT_TRUE(index.FindTakenDate("/pictures/a.jpg", stamp));
    EXPECT_FALSE(index.FindTakenDate("/pictures/gone.jpg", stamp));
  }
}

// An index of the version before content hashes and the publish record
// gets both and keeps its rows.
TEST(GalleryIndexUpgrade, AVersionSixIndexGetsContentHashesAndThePublishRecord) {
  TempDir dir;
  const std::string folder = dir.File("out");
  fs::create_directories(folder);
  const std::string file = folder + "/" + std::string(TGalleryIndex::kFileName);
  TIndexRecord record;
  record.Path = folder + "/image1.html";
  {
    TGalleryIndex index;
    ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Created);
    ASSERT_TRUE(index.Record(record));
  }
  const auto ask = [&](const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    std::int64_t answer = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      answer = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
  };
  ask("ALTER TABLE files DROP COLUMN content_hash");
  ask("DROP TABLE published");
  ask("PRAGMA user_version=6");
  ASSERT_EQ(ask("PRAGMA user_version"), 6);
  {
    TGalleryIndex index;
    ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Found);
    EXPECT_TRUE(index.Find(record.Path));
  }
  EXPECT_EQ(ask("PRAGMA user_version"), 7);
  EXPECT_EQ(ask("SELECT count(*) FROM files WHERE content_hash = ''"), 1);
  EXPECT_EQ(ask("SELECT count(*) FROM published"), 0);
}

// Whether a published file tells its place is known only for the file as
// it looked then, and as last recorded, also within one run.
TEST(GalleryIndexPlaces, KnownForTheFileAsItLookedAndAsLastRecorded) {
  TempDir dir;
  const std::string folder = dir.File("out");
  fs::create_directories(folder);
  const TSourceLook look{{1200, 1'700'000'000'000'000'000}, 1'700'000'000'000'000'001, 42, true};
  TGalleryIndex index;
  ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Created);
  ASSERT_TRUE(index.RecordPlace("/pictures/a.jpg", look, true));
  ASSERT_TRUE(index.RecordPlace("/pictures/gone.jpg", look, true));
  index.Close();
  ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Found);
  EXPECT_EQ(index.FindPlace("/pictures/a.jpg", look), true);
  ASSERT_TRUE(index.RecordPlace("/pictures/a.jpg", look, false));
  EXPECT_EQ(index.FindPlace("/pictures/a.jpg", look), false);
  ASSERT_TRUE(index.RecordPlace("/pictures/new.jpg", look, true));
  EXPECT_EQ(index.FindPlace("/pictures/new.jpg", look), true);
  EXPECT_EQ(index.FindPlace("/pictures/never.jpg", look), std::nullopt);
  std::vector<TSourceLook> changed(4, look);
  changed[0].Stamp.Size += 1;
  changed[1].Stamp.ModifiedNs += 1;
  changed[2].ChangedNs += 1;
  changed[3].Inode += 1;
  for (const TSourceLook& other : changed)
    EXPECT_EQ(index.FindPlace("/pictures/a.jpg", other), std::nullopt);
  index.ForgetOtherPlaces();
  index.Close();
  ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Found);
  EXPECT_EQ(index.FindPlace("/pictures/a.jpg", look), false);
  EXPECT_EQ(index.FindPlace("/pictures/new.jpg", look), true);
  EXPECT_EQ(index.FindPlace("/pictures/gone.jpg", look), std::nullopt);
}

// A new index answers from the rows this run wrote, without asking the
// database of the many it never wrote, and in the order they were
// recorded; an index opened again finds all.
TEST(GalleryIndexRows, NewIndexFindsExactlyWhatThisRunRecorded) {
  TempDir dir;
  const std::string folder = dir.File("out");
  fs::create_directories(folder);
  const TSourceLook look{{1200, 1'700'000'000'000'000'000}, 1'700'000'000'000'000'001, 42, true};
  auto file = [&](int i) { return folder + "/thumbnails/p" + std::to_string(i) + ".jpg"; };
  auto source = [](int i) { return "/pictures/p" + std::to_string(i) + ".jpg"; };
  constexpr int kCount = 3000;
  TGalleryIndex index;
  ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Created);
  auto record = [&](int i, std::int64_t size) {
    TIndexRecord row;
    row.Path = file(i);
    row.Source = source(i);
    row.File = {size, i};
    return index.Record(row);
  };
  // Rows are written behind the run: the last word on a path holds.
  for (int i = 0; i < kCount; ++i) {
    if (i % 100 == 13) {
      ASSERT_TRUE(record(i, i + 1));
    }
    ASSERT_TRUE(record(i, i));
    ASSERT_TRUE(index.RecordSource({source(i), look, {ImageKind::JPEG, true}}));
  }
  ASSERT_TRUE(index.Forget(file(7)));
  ASSERT_TRUE(index.Forget(file(11)));
  ASSERT_TRUE(record(11, 11));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as recorded" : "opened again");
    int found = 0, sources = 0;
    for (int i = 0; i < kCount; ++i) {
      const std::optional<TIndexRecord> record = index.Find(file(i));
      found += record && record->File.Size == i;
      sources += index.FindSource(source(i)).has_value();
    }
    EXPECT_EQ(found, kCount - 1);
    EXPECT_EQ(sources, kCount);
    EXPECT_FALSE(index.Find(file(7)));
    EXPECT_FALSE(index.Find(file(kCount)));
    EXPECT_FALSE(index.FindSource(source(kCount)));
    index.Close();
    ASSERT_EQ(index.Open(folder), TGalleryIndex::TOpened::Found);
  }
}

// An index another program holds locked is called so and left as it is; a
// sound one that lost a table of its own gets it again; one that lost its
// record of files is set aside.
TEST(GalleryIndexMending, LockedElsewhereLeftAloneAndALostTableMadeAgain) {
  using TOpened = TGalleryIndex::TOpened;
  TempDir dir;
  const std::string folder = dir.File("out");
  const std::string file = folder + "/" + std::string(TGalleryIndex::kFileName);
  TIndexRecord record;
  record.Path = folder + "/image1.html";
  const auto sql = [&](const char* statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  const struct {
    const char* name;
    const char* drop;
    TOpened opened;
    bool recordKept;
  } cases[] = {
      {"places lost", "DROP TABLE places", TOpened::Found, true},
      {"published lost", "DROP TABLE published", TOpened::Found, true},
      {"files lost", "DROP TABLE files", TOpened::SetAside, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
      TGalleryIndex index;
      ASSERT_EQ(index.Open(folder), TOpened::Created);
      ASSERT_TRUE(index.Record(record));
    }
    sql(test.drop);
    for (int run = 0; run < 2; ++run) {
      TGalleryIndex index;
      EXPECT_EQ(index.Open(folder), run == 0 ? test.opened : TOpened::Found);
      EXPECT_EQ(index.Find(record.Path).has_value(), test.recordKept);
    }
  }
  // Held by another program: the file stays as it is.
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(TGalleryIndex().Open(folder), TOpened::Created);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  const std::string before = test::ReadFileBytes(file);
  TGalleryIndex index;
  EXPECT_EQ(index.Open(folder), TOpened::Locked);
  EXPECT_FALSE(index.IsOpen());
  index.Close();
  EXPECT_EQ(test::ReadFileBytes(file), before);
  EXPECT_FALSE(fs::exists(file + std::string(TGalleryIndex::kSetAsideSuffix)));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// An index opened as it is is the one Open then gives, whichever way the
// folder is spelled; one that cannot be taken as it is stays untouched, for
// Open to deal with and tell.
TEST(GalleryIndexAsItIs, TakesOnlyASoundIndexAndLeavesTheRestToOpen) {
  using TOpened = TGalleryIndex::TOpened;
  TempDir dir;
  const std::string folder = dir.File("out");
  const std::string file = folder + "/" + std::string(TGalleryIndex::kFileName);
  TIndexRecord record;
  record.Path = folder + "/image1.html";
  const auto makeIndex = [&] {
    fs::remove_all(folder);
    fs::create_directories(folder);
    TGalleryIndex index;
    ASSERT_EQ(index.Open(folder), TOpened::Created);
    ASSERT_TRUE(index.Record(record));
  };
  const auto older = [&] {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=5", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  TGalleryIndex holder;
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string spelledAsItIs;
    TOpened opened;
  } cases[] = {
      {"sound", makeIndex, folder, TOpened::Found},
      {"spelled otherwise", makeIndex, folder + "/./", TOpened::Found},
      {"none",
       [&] {
         fs::remove_all(folder);
         fs::create_directories(folder);
       },
       folder, TOpened::Created},
      {"damaged",
       [&] {
         makeIndex();
         dir.Write("out/" + std::string(TGalleryIndex::kFileName), std::string(3000, 'x'));
       },
       folder, TOpened::SetAside},
      {"damaged inside",  // found only by the whole check
       [&] {
         makeIndex();
         TGalleryIndex index;
         ASSERT_EQ(index.Open(folder), TOpened::Found);
         TIndexRecord many = record;
         for (int i = 0; i < 2000; ++i) {
           many.Path = folder + "/thumbnails/p" + std::to_string(i) + "_thumb.jpg";
           ASSERT_TRUE(index.Record(many));
         }
         index.Close();
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         // Past the tables' first pages: inside the rows just recorded.
         bytes.seekp(20 * 4096 + 200);
         bytes << std::string(1500, 'x');
       },
       folder, TOpened::SetAside},
      {"older",
       [&] {
         makeIndex();
         older();
       },
       folder, TOpened::Found},
      {"held",
       [&] {
         makeIndex();
         holder.Open(folder);
       },
       folder, TOpened::InUse},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test.prepare();
    const std::string before = fs::exists(file) ? test::ReadFileBytes(file) : "none";
    if (test.name == std::string_view("damaged inside")) {
      TGalleryIndex unchecked;  // opens: the damage lies beyond what opening reads
      EXPECT_TRUE(unchecked.OpenAsItIs(folder));
    }
    const bool sound = test.opened == TOpened::Found && test.name != std::string_view("older");
    {
      // Read only, as a check reads it: not a byte, not a log, beside it.
      const auto names = [&] {
        std::set<std::string> all;
        for (const auto& entry : fs::directory_iterator(folder)) all.insert(entry.path().string());
        return all;
      };
      const std::set<std::string> namesBefore = names();
      TGalleryIndex reader;
      EXPECT_EQ(reader.OpenToRead(test.spelledAsItIs), sound);
      const std::string spelled = test.spelledAsItIs;
      if (sound) {
        EXPECT_TRUE(reader.Find(spelled + (spelled.ends_with('/') ? "" : "/") + "image1.html"));
      }
      reader.Close();
      EXPECT_EQ(names(), namesBefore);
      EXPECT_EQ(fs::exists(file) ? test::ReadFileBytes(file) : "none", before);
    }
    TGalleryIndex index;
    const bool taken = index.OpenAsItIs(test.spelledAsItIs) && index.CheckAsItIs();
    EXPECT_EQ(taken, sound);
    if (!taken) {
      EXPECT_EQ(fs::exists(file) ? test::ReadFileBytes(file) : "none", before);
    }
    ASSERT_EQ(index.Open(folder), test.opened);
    if (test.opened == TOpened::Found) {
      EXPECT_TRUE(index.Find(record.Path));
    }
    holder.Close();
  }
}

// A folder's state as the index keeps it: read back as written, and bytes
// cut short or changed are never taken for one.
TEST(FolderStateBytes, ReadBackAsWrittenAndDamagedBytesNeverTaken) {
  const TFolderState state = test::SampleFolderState();
  const std::string bytes = EncodeFolderState(state);
  const std::optional<TFolderState> read = DecodeFolderState(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(EncodeFolderState(*read), bytes);
  std::vector<std::string> files;
  read->Files.ForEach([&](std::string_view path, const TFileStamp& stamp) {
    files.push_back(std::string(path) + " " + std::to_string(stamp.ModifiedNs));
    return true;
  });
  EXPECT_THAT(files, ElementsAre("thumbnails/a_thumb.jpg 1700000000123456789", "image1.html -5"));
  EXPECT_EQ(read->Entries[0].ThumbName, "a_thumb.jpg");
  EXPECT_EQ(read->Entries[0].FileDate, 45000.5);
  EXPECT_EQ(read->Extras[0].Displays, state.Extras[0].Displays);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(DecodeFolderState(bytes.substr(0, cut))) << cut;
  EXPECT_FALSE(DecodeFolderState(bytes + "x"));
}

}  // namespace
}  // namespace zelvora
