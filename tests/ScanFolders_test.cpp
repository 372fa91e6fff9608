/*
 * Tests for TScanFolders. Each test sets StartFolder and, where needed, ScanSubfolders, attaches
 * an OnFileFound or OnPathTooLong handler, calls Execute and checks what was reported. ScanAll
 * gathers every report into a map keyed by the path relative to a base and fails on any entry
 * reported twice, so the tests can compare names, sizes, attributes and times after the scan. The
 * cases cover very long nested names, start paths that are missing or are a file, Stop and
 * exceptions raised inside the handler, folder links that loop back, and a folder whose path is
 * too long to open.
 */
#include "gallery/ScanFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

#include "support/TestSupport.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// The facts one OnFileFound call gives for an entry, kept so tests can check them after the scan
// ends.
struct TFound {
  int attributes;
  TDateTime time;
  std::int64_t size;
};

// Every entry a scan reported, by the full name relative to base.
std::map<std::string, TFound> ScanAll(TScanFolders& scan, const fs::path& base) {
  std::map<std::string, TFound> found;
  // The handler captures found by reference, so Execute must run before the map is returned. A
  // second report of the same relative name is a failure, and this is what lets the link test
  // prove that no folder is listed twice.
  scan.OnFileFound = [&](const std::string& name, int attributes, TDateTime time,
                         std::int64_t size) {
    // Turns the full name the scan passes into the key the tests use. For example, base/x/c.gif
    // becomes x/c.gif.
    const std::string relative = fs::path(name).lexically_relative(base);
    EXPECT_EQ(found.count(relative), 0u) << "reported twice: " << name;
    found[relative] = {attributes, time, size};
  };
  scan.Execute();
  return found;
}

// std::map keeps its keys sorted, so the names come back in a fixed order that ElementsAre can
// match.
std::vector<std::string> Names(const std::map<std::string, TFound>& found) {
  std::vector<std::string> names;
  for (const auto& entry : found) names.push_back(entry.first);
  return names;
}

TEST(ScanFoldersTest, ReportsFilesAndFoldersWithTheirFacts) {
  test::TempDir dir;
  const std::string b = dir.Write("b.jpg", "12345");
  // An empty file is still an entry and counts toward the six.
  dir.Write("a.JPG", "");
  // Far past 255 characters: nothing is cut.
  const std::string deep = std::string(120, 'x') + "/" + std::string(120, 'y') + "/" +
                           std::string(120, 'z');
  dir.Write(deep + "/c.gif", "xy");
  ASSERT_TRUE(SetFileDateOf(b, EncodeDateTime(2004, 3, 5, 14, 7)));

  TScanFolders scan;
  // The start folder ends in doubled separators. The same six relative names must still come out.
  scan.StartFolder = dir.Path().string() + "//";
  auto found = ScanAll(scan, dir.Path());
  // Six entries: a.JPG, b.jpg, c.gif and the three nested folders of x, y and z characters.
  EXPECT_EQ(found.size(), 6u);
  EXPECT_EQ(found.at(deep + "/c.gif").size, 2);
  EXPECT_EQ(found.at("b.jpg").size, 5);
  EXPECT_EQ(found.at("b.jpg").attributes & kFileAttrDirectory, 0);
  // The tolerance 1.0/86400 is one second, with the time counted in days.
  EXPECT_NEAR(found.at("b.jpg").time, EncodeDateTime(2004, 3, 5, 14, 7), 1.0 / 86400);
  const TFound& folder = found.at(std::string(120, 'x'));
  EXPECT_NE(folder.attributes & kFileAttrDirectory, 0);
  // A folder is reported with the directory bit set and a size of zero.
  EXPECT_EQ(folder.size, 0);

  // With subfolders off, only the top three entries come back. The x folder is included, but
  // nothing inside it is.
  scan.ScanSubfolders = false;
  EXPECT_THAT(Names(ScanAll(scan, dir.Path())),
              ElementsAre("a.JPG", "b.jpg", std::string(120, 'x')));

  // Both a missing path and a regular file as the start folder report nothing and make Execute
  // return false.
  for (const std::string& start : {dir.File("missing"), b}) {
    scan.StartFolder = start;
    EXPECT_TRUE(ScanAll(scan, dir.Path()).empty()) << start;
    EXPECT_FALSE(scan.Execute());
  }
}

TEST(ScanFoldersTest, StopAndHandlerFailuresEndTheScanAtEveryDepth) {
  test::TempDir dir;
  for (const char* name : {"a/1", "a/2", "a/3", "b/1", "c"}) dir.Write(name, "x");
  TScanFolders scan;
  scan.StartFolder = dir.Path().string();
  int calls = 0;
  scan.OnFileFound = [&](const std::string&, int attributes, TDateTime, std::int64_t) {
    ++calls;
    // Stop is called only on a file. If a folder comes first, the scan must still stop at the
    // first file inside it, so there are at most two calls.
    if ((attributes & kFileAttrDirectory) == 0) scan.Stop();
  };
  EXPECT_TRUE(scan.Execute());
  EXPECT_TRUE(scan.Stopped());
  EXPECT_LE(calls, 2);  // at most one folder and the first file in it

  calls = 0;
  // The handler throws on its first call. Execute must return false after exactly that one call
  // instead of letting the exception out or going on.
  scan.OnFileFound = [&](const std::string&, int, TDateTime, std::int64_t) {
    ++calls;
    throw std::runtime_error("handler failed");
  };
  EXPECT_FALSE(scan.Execute());
  EXPECT_EQ(calls, 1);
}

TEST(ScanFoldersTest, LinksAreFollowedButNoFolderIsEnteredTwice) {
  test::TempDir dir;
  dir.Write("top/photo.jpg", "x");
  dir.Write("top/inner/deep.jpg", "x");
  dir.Write("outside/x.jpg", "x");
  // back loops up to top, again is a second way into inner, out leads outside the start folder,
  // and dangling.jpg points at nothing.
  fs::create_directory_symlink(dir.Path() / "top", dir.Path() / "top/inner/back");
  fs::create_directory_symlink(dir.Path() / "top/inner", dir.Path() / "top/again");
  fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "top/out");
  fs::create_symlink(dir.Path() / "nowhere", dir.Path() / "top/dangling.jpg");
  TScanFolders scan;
  scan.StartFolder = (dir.Path() / "top").string();
  // Whether "inner" is entered directly or through "again" depends on the
  // enumeration order; either way once.
  std::map<std::string, int> copies;
  // Every leaf must be counted once. deep.jpg appearing once shows that inner's contents were
  // listed only once, even though inner and again both lead there. x.jpg shows that the outside
  // link was followed.
  for (const auto& [name, info] : ScanAll(scan, dir.Path() / "top")) {
    const std::string leaf = fs::path(name).filename();
    ++copies[leaf];
    // A link to a folder carries both bits. A dangling link carries only the link bit, since its
    // target has no kind.
    const int kinds = info.attributes & (kFileAttrSymLink | kFileAttrDirectory);
    if (leaf == "back") {
      EXPECT_EQ(kinds, kFileAttrSymLink | kFileAttrDirectory);
    } else if (leaf == "dangling.jpg") {
      EXPECT_EQ(kinds, kFileAttrSymLink);
    }
  }
  EXPECT_EQ(copies, (std::map<std::string, int>{{"photo.jpg", 1}, {"inner", 1}, {"again", 1},
                                                {"deep.jpg", 1}, {"back", 1}, {"out", 1},
                                                {"x.jpg", 1}, {"dangling.jpg", 1}}));
}

// A folder too deep for its path to be opened is named, not passed over
// without a word.
TEST(ScanFoldersTest, APathTooLongToOpenIsNamed) {
  test::TempDir dir;
  const std::string name(200, 'n');
  // Each level is made with mkdirat and opened with openat relative to the previous descriptor,
  // because the full path soon grows too long to open by name.
  int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
  std::string deepest = dir.Path().string();
  // Each level adds 201 characters, and the loop stops once the path passes 4096 characters.
  while (deepest.size() <= 4096) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    deepest += "/" + name;
  }
  ::close(::openat(fd, "a.jpg", O_WRONLY | O_CREAT, 0644));
  ::close(fd);
  std::vector<std::string> tooLong;
  TScanFolders scan;
  scan.StartFolder = dir.Path().string();
  scan.OnPathTooLong = [&](const std::string& path) { tooLong.push_back(path); };
  ASSERT_TRUE(scan.Execute());
  // Only the deepest folder, the first whose path passes 4096 characters, is named. Every
  // shallower folder is scanned without a report.
  EXPECT_EQ(tooLong, std::vector<std::string>{deepest});
}

}  // namespace
}  // namespace zelvora
