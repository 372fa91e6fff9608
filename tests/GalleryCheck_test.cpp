// The check before upload, on galleries zelvora-make writes: a sound one
// passes, and each planted fault is found and named.

#include "publish/GalleryCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

#include "publish/IndexVouch.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "support/VideoClips.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Runs zelvora-make with these arguments; its standard error is dropped.
test::TCommandResult ZelvoraMake(const std::string& args) {
  return RunCommand(ShellQuote(test::ZelvoraMakePath()) + " " + args + " 2>/dev/null");
}

class GalleryCheckTest : public ::testing::Test {
 protected:
  // Three photos, one of them large enough to be shown scaled on its page,
  // a GIF, a BMP converted to JPEG and a background picture, with frames:
  // every kind of link the pages make.
  void SetUp() override {
    dir.Write("src/a.jpg", test::MakeJpeg(test::MakePhotoLikePicture(400, 300, 1)));
    dir.Write("src/b.jpg", test::MakeJpeg(test::MakePhotoLikePicture(90, 160, 2)));
    dir.Write("src/c.bmp", test::MakeBmp(test::MakeTestPattern(40, 30)));
    dir.Write("src/d.gif", test::MakeGif(test::GifFromBitmap(test::MakeTestPattern(20, 20, 16))));
    dir.Write("bg.jpg", test::MakeJpeg(test::MakePhotoLikePicture(32, 32, 3)));
  }

  std::string MakeGallery(const std::string& name, const std::string& extra = {}) {
    const std::string out = dir.File(name);
    const test::TCommandResult r = ZelvoraMake(
        "--quiet --set Framed_ThumbTablePage=yes --set Image_LimitWebPageImageSize=yes "
        "--set Image_MaxWidth=200 --set Image_MaxHeight=200 --background " +
        ShellQuote(dir.File("bg.jpg")) + " " + extra + " --folder " +
        ShellQuote(dir.File("src")) + " " + ShellQuote(out));
    EXPECT_EQ(r.status, 0) << "zelvora-make failed for " << name;
    return out;
  }

  TempDir dir;
};

TEST_F(GalleryCheckTest, SoundGalleryPassesAndSaysSo) {
  const std::string gallery = MakeGallery("sound");
  const TGalleryCheckResult result = CheckGallery(gallery);
  EXPECT_TRUE(result.Completed);
  EXPECT_EQ(result.Problems, std::vector<TGalleryProblem>{});
  EXPECT_GE(result.Pages, 6);
  EXPECT_GE(result.Pictures, 9);

  // Modern pages give the picture's size beside a srcset of a display copy
  // and the original; 2x thumbnails too.
  dir.Write("src/e.jpg", test::MakeJpeg(test::MakePhotoLikePicture(2100, 1400, 4)));
  const TGalleryCheckResult modern =
      CheckGallery(MakeGallery("modern", "--set PageStyle=modern --set Image_LimitWebPageImageSize=no"));
  EXPECT_TRUE(modern.Completed);
  EXPECT_EQ(modern.Problems, std::vector<TGalleryProblem>{});

  const test::TCommandResult r = ZelvoraMake("--check " + ShellQuote(gallery));
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr(": no problems\n"));
  EXPECT_EQ(ZelvoraMake("--check --quiet " + ShellQuote(gallery)).out, "");
}

struct TPlanted {
  const char* fault;
  // Damages the gallery in folder g (the sources lie in src beside it).
  std::function<void(const fs::path& g)> plant;
  std::string extraOptions;
  TProblemKind kind;
  const char* file;
};

void CutFile(const fs::path& path, double keep) {
  fs::resize_file(path, static_cast<std::uintmax_t>(fs::file_size(path) * keep));
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(GalleryCheckTest, EveryPlantedFaultIsFoundAndNamed) {
  const TPlanted cases[] = {
      {"deleted thumbnail", [](const fs::path& g) { fs::remove(g / "thumbnails/a_thumb.jpg"); },
       "", TProblemKind::MissingFile, "page1.html"},
      {"page cut short", [](const fs::path& g) { CutFile(g / "image2.html", 0.6); }, "",
       TProblemKind::PageCutShort, "image2.html"},
      {"copy cut short", [](const fs::path& g) { CutFile(g / "images/b.jpg", 0.7); }, "",
       TProblemKind::PictureDamaged, "images/b.jpg"},
      {"copy that is no picture",
       [](const fs::path& g) { WriteBytes(g / "images/a.jpg", "not a JPEG at all"); }, "",
       TProblemKind::PictureDamaged, "images/a.jpg"},
      {"thumbnail of another size",
       [](const fs::path& g) {
         WriteBytes(g / "thumbnails/b_thumb.jpg", test::MakeJpeg(test::MakeTestPattern(50, 50)));
       },
       "", TProblemKind::SizeMismatch, "page1.html"},
      {"page with a Latin-1 byte",
       [](const fs::path& g) {
         std::string page = test::ReadFileBytes((g / "page1.html").string());
         page.insert(page.find("</body>"), "Z\xFCrich");
         WriteBytes(g / "page1.html", page);
       },
       "", TProblemKind::PageNotUtf8, "page1.html"},
      {"stray temporary file",
       [](const fs::path& g) { WriteBytes(g / "images/.zelvora-4711-3.tmp", "half"); }, "",
       TProblemKind::TemporaryFile, "images/.zelvora-4711-3.tmp"},
      {"kept locations", [](const fs::path&) {}, "--set KeepLocationOfImages=yes",
       TProblemKind::LeavesGallery, "image1.html"},
      {"photo tagged with GPS",
       [](const fs::path& g) {
         ASSERT_TRUE(test::TagGpsWithExiftool((g / "images/b.jpg").string()));
       },
       "", TProblemKind::TellsPlace, "images/b.jpg"},
      {"photo naming only its town in IPTC",
       [](const fs::path& g) {
         ASSERT_EQ(RunCommand("exiftool -q -overwrite_original -IPTC:City=Oslo " +
                              ShellQuote((g / "images/a.jpg").string())).status, 0);
       },
       "", TProblemKind::TellsPlace, "images/a.jpg"},
      {"copy that is a link out of the gallery",
       [](const fs::path& g) {
         fs::remove(g / "images/a.jpg");
         fs::create_symlink("/etc/passwd", g / "images/a.jpg");
       },
       "", TProblemKind::SymlinkLeavesGallery, "images/a.jpg"},
      {"page that is a link out of the gallery",
       [](const fs::path& g) { fs::create_symlink("/etc/hostname", g / "extra.html"); }, "",
       TProblemKind::SymlinkLeavesGallery, "extra.html"},
      {"script link",
       [](const fs::path& g) {
         std::string page = test::ReadFileBytes((g / "page1.html").string());
         page.insert(page.find("</body>"), "<a href=\" Java&#9;Script:alert(1)\">x</a>");
         WriteBytes(g / "page1.html", page);
       },
       "", TProblemKind::ScriptLink, "page1.html"},
      {"base address",
       [](const fs::path& g) {
         std::string page = test::ReadFileBytes((g / "image1.html").string());
         page.insert(page.find("<head>") + 6, "<base href=\"https://elsewhere.example/\">");
         WriteBytes(g / "image1.html", page);
       },
       "", TProblemKind::BaseAddress, "image1.html"},
  };
  int n = 0;
  for (const TPlanted& c : cases) {
    SCOPED_TRACE(c.fault);
    const fs::path gallery = MakeGallery("g" + std::to_string(n++), c.extraOptions);
    c.plant(gallery);
    const TGalleryCheckResult result = CheckGallery(gallery.string());
    ASSERT_TRUE(result.Completed);
    const auto found = std::find_if(result.Problems.begin(), result.Problems.end(),
                                    [&](const TGalleryProblem& p) {
                                      return p.Kind == c.kind && p.File == c.file;
                                    });
    EXPECT_NE(found, result.Problems.end()) << ::testing::PrintToString(result.Problems.size());

    // zelvora-make --check names the file on a line of its own and fails.
    const test::TCommandResult r = ZelvoraMake("--check --quiet " + ShellQuote(gallery.string()));
    EXPECT_EQ(r.status, 1);
    if (found != result.Problems.end()) {
      EXPECT_THAT(r.out, HasSubstr(DescribeProblem(*found) + "\n"));
    }
    EXPECT_THAT(r.out, Not(HasSubstr("checked ")));
  }
}

// Videos a page names must decode, start playing while they load, and keep
// their place to themselves; a video no page names is still looked at for
// its place.
TEST_F(GalleryCheckTest, VideosDecodeStartEarlyAndTellNoPlace) {
  const fs::path gallery = dir.Path() / "videos";
  fs::create_directories(gallery);
  const std::string clip = "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libx264 ";
  ASSERT_FALSE(test::MakeClip(dir, "videos/late.mp4",
                              clip + "-metadata location=+48.8584+002.2945/").empty());
  ASSERT_FALSE(test::MakeClip(dir, "videos/early.mp4", clip + "-movflags +faststart").empty());
  ASSERT_FALSE(test::MakeClip(dir, "videos/clip.webm",
                              "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libvpx-vp9 "
                              "-deadline realtime").empty());
  ASSERT_FALSE(test::MakeClip(dir, "videos/unlinked.mp4",
                              clip + "-movflags +faststart -metadata location=+1+2/").empty());
  WriteBytes(gallery / "text.mp4", "These are not moving pictures.");
  WriteBytes(gallery / "index.html",
             "<!DOCTYPE html><html><body><video src=\"late.mp4\" poster=\"late.jpg\"></video>"
             "<a href=\"early.mp4\">early</a><a href=\"clip.webm\">webm</a>"
             "<a href=\"text.mp4\">text</a></body></html>");

  const TGalleryCheckResult result = CheckGallery(gallery.string());
  ASSERT_TRUE(result.Completed);
  const std::vector<TGalleryProblem> expected = {
      {TProblemKind::MissingFile, "index.html", "late.jpg"},
      {TProblemKind::VideoIndexAtEnd, "late.mp4", ""},
      {TProblemKind::VideoCarriesLocation, "late.mp4", ""},
      {TProblemKind::VideoDamaged, "text.mp4", ""},
      {TProblemKind::VideoIndexAtEnd, "text.mp4", ""},
      {TProblemKind::VideoCarriesLocation, "unlinked.mp4", ""},
  };
  EXPECT_EQ(result.Problems, expected);
}

// The home link may lead out of the gallery on purpose, and the working
// files may stay where they are: both are notes, not problems.
TEST_F(GalleryCheckTest, HomeLinkOutAndSideFilesAreNotes) {
  for (const char* home : {"../", "../albums.html"}) {
    SCOPED_TRACE(home);
    const fs::path gallery = MakeGallery(std::string("home") + (home[3] ? "2" : "1"),
                                         "--set Navig_HomeURL=" + ShellQuote(home));
    WriteBytes(gallery / ".DS_Store", "x");
    const TGalleryCheckResult result = CheckGallery(gallery.string());
    EXPECT_EQ(result.Problems, std::vector<TGalleryProblem>{});
    std::vector<std::string> notes;
    for (const TGalleryProblem& note : result.Notes)
      notes.push_back(note.Kind == TProblemKind::SideFile ? note.File : "home " + note.Detail);
    EXPECT_THAT(notes, ::testing::IsSupersetOf(std::vector<std::string>{
                           "home " + std::string(home), ".DS_Store", ".zelvora-index.sqlite",
                           "ImageIndex.igl"}));
    // Any other link out is still a problem.
    std::string page = test::ReadFileBytes((gallery / "page1.html").string());
    page.insert(page.find("</body>"), "<a href=\"../other.html\">x</a>");
    WriteBytes(gallery / "page1.html", page);
    EXPECT_EQ(CheckGallery(gallery.string()).Problems,
              (std::vector<TGalleryProblem>{{TProblemKind::LeavesGallery, "page1.html", "../other.html"}}));
  }
}

// What a page or a file name holds is shown as printable text of a sane
// length: no terminal escapes, no bytes that are not UTF-8, no 20 MB lines.
TEST(DescribeProblem, PrintsOnlyPrintableTextOfSaneLength) {
  const struct {
    std::string detail, shown;
  } cases[] = {
      {"\x1B]0;owned\x07\x1B[31mred", "?]0;owned??[31mred"},
      {"Z\xC3\xBCrich \xFC \xE2\x80\xAEtxt.exe \xC2\x9B", "Z\xC3\xBCrich ? ?txt.exe ?"},
      {std::string(20'000'000, 'a'), std::string(200, 'a') + "..."},
  };
  for (const auto& c : cases) {
    const std::string line = DescribeProblem({TProblemKind::LeavesGallery, "p\x1B.html", c.detail});
    EXPECT_TRUE(line.starts_with("p?.html: ")) << line.substr(0, 40);
    EXPECT_TRUE(line.ends_with(" " + c.shown)) << line.substr(0, 300);
  }
}

// A picture a record vouches for is taken at its word: not decoded (a
// damaged file passes), its size is the record's, and a copy's place is
// still read unless the record calls the file bare.
TEST_F(GalleryCheckTest, VouchedPicturesAreNotDecoded) {
  const fs::path gallery = MakeGallery("vouched");
  WriteBytes(gallery / "thumbnails/b_thumb.jpg", "not a JPEG, but vouched for");
  ASSERT_TRUE(test::TagGpsWithExiftool((gallery / "images/a.jpg").string()));
  std::set<std::string> asked;
  std::mutex mutex;
  const TGalleryCheckResult result = CheckGallery(gallery.string(), {}, 2, [&](const std::string& path)
      -> std::optional<TVouchedPicture> {
    std::lock_guard<std::mutex> lock(mutex);
    asked.insert(path);
    if (path == "thumbnails/b_thumb.jpg") return TVouchedPicture{50, 50, true};
    if (path == "images/a.jpg") return TVouchedPicture{400, 300, false};
    return std::nullopt;
  });
  std::vector<std::pair<TProblemKind, std::string>> problems;
  for (const TGalleryProblem& p : result.Problems) problems.emplace_back(p.Kind, p.File);
  EXPECT_EQ(problems, (std::vector<std::pair<TProblemKind, std::string>>{
                          {TProblemKind::TellsPlace, "images/a.jpg"},
                          {TProblemKind::SizeMismatch, "page1.html"}}));
  EXPECT_TRUE(asked.count("images/b.jpg"));
}

// After a run its index vouches for each picture file still as written; a
// file changed since, or a gallery without an index, is checked in full.
TEST_F(GalleryCheckTest, TheGalleryIndexVouchesForWhatTheRunWrote) {
  const fs::path gallery = MakeGallery("indexed");
  {
    TIndexVouch index(gallery.string());
    const TPictureVouch vouch = index.Vouch();
    ASSERT_TRUE(vouch);
    const std::optional<TVouchedPicture> thumb = vouch("thumbnails/a_thumb.jpg");
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->Bare);
    const std::optional<TVouchedPicture> copy = vouch("images/b.jpg");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->Bare);
    EXPECT_EQ(copy->Width, 90);
    WriteBytes(gallery / "images/b.jpg", "changed by hand");
    EXPECT_FALSE(vouch("images/b.jpg"));
    EXPECT_FALSE(vouch("page1.html"));
  }
  test::RemoveGalleryIndex(gallery.string());
  EXPECT_FALSE(TIndexVouch(gallery.string()).Vouch());
  EXPECT_FALSE(fs::exists(gallery / ".zelvora-index.sqlite"));  // a check makes none
}

TEST_F(GalleryCheckTest, FolderThatCannotBeReadIsNoPass) {
  EXPECT_FALSE(CheckGallery(dir.File("no-such-gallery")).Completed);
  EXPECT_EQ(ZelvoraMake("--check " + ShellQuote(dir.File("no-such-gallery"))).status, 2);
}

// A tree far deeper than a path may be long: walked whole, in memory that
// grows with its depth, and what lies at its bottom is found.
TEST_F(GalleryCheckTest, AFolderTreeThousandsDeepIsWalkedWhole) {
  constexpr int kDepth = 12000;
  // In memory where the system offers it: a disk takes seconds to remove
  // so deep a tree.
  char shm[] = "/dev/shm/zelvora-deep-XXXXXX";
  const char* made = ::mkdtemp(shm);
  const std::string gallery = made ? std::string(made) : dir.File("deep");
  fs::create_directories(gallery);
  int fd = ::open(gallery.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < kDepth && fd >= 0; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  const int tmp = ::openat(fd, ".zelvora-1-1.tmp", O_WRONLY | O_CREAT, 0644);
  ::close(tmp);
  const TGalleryCheckResult result = CheckGallery(gallery);
  EXPECT_TRUE(result.Completed);
  ASSERT_EQ(result.Problems.size(), 1u);
  EXPECT_EQ(result.Problems[0].Kind, TProblemKind::TemporaryFile);
  EXPECT_EQ(result.Problems[0].File.size(), 2u * kDepth + 16);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A walk that kept a path per level needed gigabytes here.
  const test::TCommandResult checked = RunCommand(
      "ulimit -v 1000000 && " + ShellQuote(test::ZelvoraMakePath()) + " --check " +
      ShellQuote(gallery) + " 2>&1");
  EXPECT_THAT(checked.out, HasSubstr("checked 0 pages and 0 pictures: 1 problem"));
#endif
  // Taken down again from the bottom: no path of it fits the system's limit.
  ::unlinkat(fd, ".zelvora-1-1.tmp", 0);
  for (int i = 0; i < kDepth; ++i) {
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = up;
    ::unlinkat(fd, "d", AT_REMOVEDIR);
  }
  ::close(fd);
  if (made) ::rmdir(made);
}

}  // namespace
}  // namespace zelvora
