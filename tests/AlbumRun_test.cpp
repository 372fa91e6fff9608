// Galleries of albums as zelvora-make writes them from a folder tree: the
// tree of pages, a re-run that touches only what changed, --clean after a
// folder went, and the check before upload, in both page styles.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "publish/GalleryCheck.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using test::ShellQuote;

test::TCommandResult ZelvoraMake(const std::string& args) {
  return test::RunCommand(ShellQuote(test::ZelvoraMakePath()) + " " + args + " 2>&1");
}

class AlbumRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Photo("root.jpg", 1);
    Photo("2024/Summer in Crete/IMG_20240812_100000.jpg", 2);
    Photo("2024/Summer in Crete/IMG_20240819_100000.jpg", 3);
    Photo("2024/Wedding/IMG_20240601_100000.jpg", 4);
    Photo("2025/Snow/IMG_20250105_100000.jpg", 5);
    dir.Write("src/2024/Summer in Crete/album.txt", "Crete & <sea>\nHot days.\ncover: IMG_20240819_100000.jpg\n");
    fs::create_directories(dir.Path() / "src" / "empty");
  }
  void Photo(const std::string& relative, unsigned seed) {
    dir.Write("src/" + relative, test::MakeJpeg(test::MakePhotoLikePicture(120, 90, seed)));
  }
  test::TCommandResult Make(const std::string& extra = {}) {
    return ZelvoraMake("--quiet --set Albums=folders --set SortBy=date " + extra + " --folder " +
                       ShellQuote(dir.File("src")) + " " + ShellQuote(dir.File("out")));
  }
  std::string Page(const std::string& relative) { return test::ReadFileBytes(dir.File("out/" + relative)); }
  // Every file of the gallery with its modification time.
  std::map<std::string, fs::file_time_type> Times() {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path() / "out"))
      if (entry.is_regular_file() && !test::IsGalleryIndexName(entry.path().filename().string()))
        times[fs::relative(entry.path(), dir.Path() / "out").string()] = entry.last_write_time();
    return times;
  }

  test::TempDir dir;
};

// A note saved as .jpg among an album's photos is left out of its pages
// (the album's two photos are numbered 1 and 2) and named after the run.
TEST_F(AlbumRunTest, APictureThatCannotBeReadIsLeftOutOfItsAlbum) {
  const std::string note =
      dir.Write("src/2024/Summer in Crete/IMG_20240815_100000.jpg", "Shopping: milk\r\n");
  for (const char* style : {"classic", "modern"}) {
    SCOPED_TRACE(style);
    fs::remove_all(dir.Path() / "out");
    const test::TCommandResult made = Make(std::string("--set PageStyle=") + style);
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_THAT(made.out, HasSubstr(note + " (not a picture)"));
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path() / "out/2024")) {
      if (entry.path().extension() == ".html") {
        EXPECT_THAT(Page(fs::relative(entry.path(), dir.Path() / "out").string()),
                    Not(HasSubstr("20240815"))) << entry.path();
      }
    }
    if (std::string(style) == "classic") {
      EXPECT_TRUE(fs::exists(dir.Path() / "out/2024/summer-in-crete/image2.html"));
      EXPECT_FALSE(fs::exists(dir.Path() / "out/2024/summer-in-crete/image3.html"));
    }
    EXPECT_EQ(CheckGallery(dir.File("out")).Problems, std::vector<TGalleryProblem>{});
  }
}

TEST_F(AlbumRunTest, FolderTreeBecomesATreeOfAlbumPages) {
  for (const char* style : {"classic", "modern"}) {
    SCOPED_TRACE(style);
    fs::remove_all(dir.Path() / "out");
    ASSERT_EQ(Make(std::string("--set PageStyle=") + style).status, 0);
    const std::string start = Page("index.html");
    EXPECT_THAT(start, HasSubstr("href=\"2025/index.html\""));  // newest first
    EXPECT_LT(start.find("2025/index.html"), start.find("2024/index.html"));
    EXPECT_THAT(start, Not(HasSubstr("empty/")));
    const std::string year = Page("2024/index.html");
    EXPECT_THAT(year, HasSubstr("href=\"summer-in-crete/index.html\""));
    EXPECT_THAT(year, HasSubstr("Crete &#38; &#60;sea&#62;"));
    EXPECT_THAT(year, HasSubstr("2 pictures"));
    EXPECT_THAT(year, HasSubstr("12\u201319 Aug 2024"));
    const std::string crete = Page("2024/summer-in-crete/index.html");
    EXPECT_THAT(crete, HasSubstr("Hot days."));
    EXPECT_THAT(crete, HasSubstr("href=\"../../index.html\""));
    if (std::string(style) == "classic") {
      EXPECT_TRUE(fs::exists(dir.Path() / "out/2024/summer-in-crete/page1.html"));
      EXPECT_THAT(Page("2024/summer-in-crete/page1.html"), HasSubstr("href=\"../index.html\">2024</a>"));
    } else {
      // The album page is its first thumbnail page: no copy of it, and its
      // pictures lead back to it; it says what it holds.
      EXPECT_FALSE(fs::exists(dir.Path() / "out/2024/summer-in-crete/page1.html"));
      EXPECT_THAT(Page("2024/summer-in-crete/img-20240812-100000.html"),
                  HasSubstr("href=\"index.html#p-img-20240812-100000\""));
      EXPECT_THAT(crete, HasSubstr("<meta name=\"description\" content=\"Hot days.\">"));
      EXPECT_THAT(year, HasSubstr("<meta name=\"description\" content=\"3 pictures, 1 Jun"));
    }
    // Folders only where files go: a year that holds albums alone has no
    // thumbnails and no copies.
    for (const char* folder : {"2024/thumbnails", "2024/images", "2025/thumbnails", "2025/images"})
      EXPECT_FALSE(fs::exists(dir.Path() / "out" / folder)) << folder;
    for (const char* folder : {"thumbnails", "images", "2024/summer-in-crete/thumbnails"})
      EXPECT_TRUE(fs::is_directory(dir.Path() / "out" / folder)) << folder;
    const TGalleryCheckResult check = CheckGallery(dir.File("out"));
    EXPECT_TRUE(check.Completed);
    EXPECT_EQ(check.Problems, std::vector<TGalleryProblem>{});
  }
}

// A picture added to one folder makes that album's files and the pages of
// the albums above it whose text changed; nothing else is touched.
TEST_F(AlbumRunTest, ReRunTouchesOnlyTheChangedAlbumAndItsParents) {
  ASSERT_EQ(Make().status, 0);
  const auto before = Times();
  Photo("2024/Wedding/IMG_20240602_100000.jpg", 9);
  ASSERT_EQ(Make().status, 0);
  const auto after = Times();
  for (const auto& [file, time] : after) {
    const auto old = before.find(file);
    if (old != before.end() && old->second == time) continue;
    const bool allowed = file.starts_with("2024/wedding/") || file == "2024/index.html" ||
                         file == "index.html" || file == "ImageIndex.igl";
    EXPECT_TRUE(allowed) << file << " was written again";
  }
  EXPECT_THAT(Page("index.html"), HasSubstr("4 pictures"));  // the card of 2024

  // --clean after the folder went removes its album's files.
  fs::remove_all(dir.Path() / "src/2025");
  ASSERT_EQ(Make("--clean").status, 0);
  EXPECT_FALSE(fs::exists(dir.Path() / "out/2025/snow/index.html"));
  EXPECT_THAT(Page("index.html"), Not(HasSubstr("2025/")));
}

}  // namespace
}  // namespace zelvora
