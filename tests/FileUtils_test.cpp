/*
 * Tests the file helpers for 64-bit sizes, file dates, free space, capped and text reads, quick
 * and full content hashes, plain and atomic writes, dated copies, and handing a document to the
 * desktop. Each test works in its own TempDir on the real file system. The cases include a sparse
 * 5 GB file, a named pipe, symlinks and hard links, and a /proc file that reports no size.
 * Failures are expected as -1, 0.0, false or an empty optional.
 */
#include "util/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/TestSupport.h"
#include "util/ContentHash.h"
#include "util/PathUtils.h"

namespace zelvora {
namespace {

using test::ReadFileBytes;
using test::TempDir;

TEST(FileUtilsTest, SizeIsSixtyFourBitAndExcludesFolders) {
  TempDir dir;
  EXPECT_EQ(FileSizeOf(dir.Write("a", "12345")), 5);
  EXPECT_EQ(FileSizeOf(dir.Write("empty", "")), 0);
  // A folder gets -1 like a missing path, not a directory size.
  EXPECT_EQ(FileSizeOf(dir.Path().string()), -1);
  EXPECT_EQ(FileSizeOf(dir.File("missing")), -1);
  // A sparse file past 4 GiB keeps its size.
  const std::string big = dir.File("big");
  { std::ofstream touch(big); }
  // truncate makes a sparse file, so a size past 32 bits is reached without writing 5 GB.
  ASSERT_EQ(truncate(big.c_str(), 5'000'000'000LL), 0);
  EXPECT_EQ(FileSizeOf(big), 5'000'000'000LL);
}

TEST(FileUtilsTest, DatesRoundTripThroughTheFile) {
  TempDir dir;
  const std::string file = dir.Write("a.jpg", "x");
  const TDateTime date = EncodeDateTime(2004, 3, 5, 14, 7, 33);
  ASSERT_TRUE(SetFileDateOf(file, date));
  // Half a second, expressed in days, lets the file system round the stored time.
  EXPECT_NEAR(FileDateOf(file), date, 0.5 / 86400);
  EXPECT_EQ(FileDateOf(dir.File("missing")), 0.0);
  EXPECT_FALSE(SetFileDateOf(dir.File("missing"), date));
  // A NaN date is refused rather than written to the file.
  EXPECT_FALSE(SetFileDateOf(file, std::numeric_limits<double>::quiet_NaN()));
}

TEST(FileUtilsTest, FreeSpaceAndRoom) {
  TempDir dir;
  // Neither the file nor its folders exist yet; the space is still expected to be found for where
  // it would go.
  const std::int64_t free = FreeDiskSpace(dir.File("not/made/yet.jpg"));
  ASSERT_GT(free, 0);
  EXPECT_TRUE(HasRoomFor(dir.File("x.jpg"), 1));
  // Twice the free space plus 1 TiB cannot fit however the disk changes meanwhile.
  EXPECT_FALSE(HasRoomFor(dir.File("x.jpg"), free * 2 + (1LL << 40)));
  // The file already there counts as room, as it will be replaced. It is
  // large, so that what other tests write meanwhile cannot eat the margin.
  const std::string file = dir.Write("y.jpg", std::string(32 << 20, 'x'));
  // Free space plus 1 MiB still fits because the 32 MiB y.jpg already holds would be freed by
  // replacing it.
  EXPECT_TRUE(HasRoomFor(file, FreeDiskSpace(file) + (1 << 20)));
}

TEST(FileUtilsTest, ReadTextFileReportsFailures) {
  TempDir dir;
  // CR LF, a NUL and a byte that is not UTF-8 must all come back unchanged.
  std::string bytes = "a\r\nb";
  bytes += '\0';
  bytes += "\xFF";
  EXPECT_EQ(ReadTextFile(dir.Write("t.txt", bytes)), bytes);
  EXPECT_FALSE(ReadTextFile(dir.File("missing")).has_value());
  EXPECT_FALSE(ReadTextFile(dir.Path().string()).has_value());
}

TEST(FileUtilsTest, ReadFileBytesStopsAtItsCap) {
  TempDir dir;
  const std::string path = dir.Write("t.bin", std::string(1000, 'x'));
  EXPECT_EQ(zelvora::ReadFileBytes(path, 1000).value_or(""), std::string(1000, 'x'));
  // A cap one byte below the size gives nothing rather than the first 999 bytes.
  EXPECT_FALSE(zelvora::ReadFileBytes(path, 999).has_value());
  EXPECT_FALSE(zelvora::ReadFileBytes(dir.File("missing"), 1000).has_value());
}

TEST(FileUtilsTest, QuickContentHashTellsSwapsAtEitherEnd) {
  TempDir dir;
  const std::string big(300 * 1024, 'a');
  auto hashOf = [&](std::string bytes) { return QuickContentHash(dir.Write("p.jpg", bytes)); };
  const auto original = hashOf(big);
  ASSERT_TRUE(original.has_value());
  EXPECT_EQ(hashOf(big), original);
  std::string head = big, tail = big, middle = big;
  head[10] = 'b';
  tail[tail.size() - 10] = 'b';
  middle[middle.size() / 2] = 'b';  // unread: the price of a quick look
  EXPECT_NE(hashOf(head), original);
  EXPECT_NE(hashOf(tail), original);
  // A change in the middle leaves the quick hash alone, so equal quick hashes do not prove equal
  // content.
  EXPECT_EQ(hashOf(middle), original);
  EXPECT_NE(hashOf("tiny"), hashOf("tinY"));
  EXPECT_FALSE(QuickContentHash(dir.File("missing")).has_value());
}

// The whole-content hash reads files larger than its buffer in pieces, sees
// a change anywhere, and answers nothing for what is not a regular file.
TEST(FileUtilsTest, FileContentHashIsTheHashOfEveryByte) {
  TempDir dir;
  // A fixed hash of no bytes ties ContentHashOf to one algorithm.
  EXPECT_EQ(ContentHashOf(""), "99aa06d3014798d86001c324468d497f");
  std::string big(3 * 1024 * 1024 + 17, 'a');
  EXPECT_EQ(FileContentHash(dir.Write("big.jpg", big)), ContentHashOf(big));
  // Unlike the quick hash, a middle byte changes the full hash.
  big[big.size() / 2] = 'b';
  EXPECT_EQ(FileContentHash(dir.Write("big.jpg", big)), ContentHashOf(big));
  EXPECT_NE(ContentHashOf(big), ContentHashOf(std::string(big.size(), 'a')));
  const std::string pipe = dir.File("pipe");
  // A FIFO is no regular file; the hash is expected to give no value for it rather than wait for a
  // writer.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& none : {dir.File("missing"), dir.Path().string(), pipe})
    EXPECT_FALSE(FileContentHash(none).has_value()) << none;
}

TEST(FileUtilsTest, WriteTextFileMakesTheFolderAndReplaces) {
  TempDir dir;
  const std::string file = dir.File("new/deeper/page.html");
  ASSERT_TRUE(WriteTextFile(file, "long first text"));
  // The shorter second write must leave no tail of the longer first text.
  ASSERT_TRUE(WriteTextFile(file, "short"));
  EXPECT_EQ(ReadFileBytes(file), "short");
  EXPECT_FALSE(WriteTextFile(dir.Path().string(), "x"));  // a folder
  const std::string blocker = dir.Write("blocker", "x");
  // A regular file stands where a folder is needed, so the folder cannot be made and the write
  // fails.
  EXPECT_FALSE(WriteTextFile(blocker + "/a.txt", "x"));
}

TEST(FileUtilsTest, WriteFileAtomicallyLeavesNoTemporaryAndKeepsLinks) {
  TempDir dir;
  const std::string file = dir.File("conf/settings.json");
  ASSERT_TRUE(WriteFileAtomically(file, "{}"));
  // The mode is changed by hand so the next write can show it keeps existing permissions.
  ASSERT_TRUE(chmod(file.c_str(), 0640) == 0);
  ASSERT_TRUE(WriteFileAtomically(file, "{\"a\":1}"));
  EXPECT_EQ(ReadFileBytes(file), "{\"a\":1}");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path() / "conf"))
    ++entries;
  // Only settings.json remains in conf: no temporary file is left behind.
  EXPECT_EQ(entries, 1);

  // A name near the usual 255-byte limit leaves little room for a longer temporary name beside it,
  // yet the write must succeed.
  const std::string longName = dir.File(std::string(250, 'n'));
  EXPECT_TRUE(WriteFileAtomically(longName, "x"));

  const std::string link = dir.File("link.json");
  std::filesystem::create_symlink(file, link);
  ASSERT_TRUE(WriteFileAtomically(link, "linked"));
  // The link stays a link, and the new text lands in the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(file), "linked");
}

TEST(FileUtilsTest, CopyFileWithDate) {
  TempDir dir;
  const std::string source = dir.Write("a.jpg", std::string(200'000, 'q') + "end");
  const TDateTime date = EncodeDateTime(2001, 7, 8, 9, 10, 11);
  ASSERT_TRUE(SetFileDateOf(source, date));
  const std::string target = dir.File("copy.jpg");
  ASSERT_TRUE(CopyFileWithDate(source, target));
  EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(source));
  // The copy carries the source's modification date within the same half-second tolerance.
  EXPECT_NEAR(FileDateOf(target), date, 0.5 / 86400);
  EXPECT_FALSE(CopyFileWithDate(dir.File("missing"), dir.File("x")));
  // A failed copy from a missing source leaves no target behind.
  EXPECT_FALSE(FileExists(dir.File("x")));
  // The target's folder is not made for it.
  EXPECT_FALSE(CopyFileWithDate(source, dir.File("no/folder/x.jpg")));
}

// The kernel copies nothing from files that report no size (as /proc's
// do); what it leaves is copied through a buffer, and an existing longer
// target is cut to the source's length.
TEST(FileUtilsTest, CopyFinishesWhatTheKernelDoesNotCopy) {
  TempDir dir;
  const std::string target = dir.Write("version.txt", std::string(100'000, 'x'));
  // The 100 000-byte target is longer than /proc/version, so the size check below fails unless the
  // old tail is cut.
  ASSERT_TRUE(CopyFileWithDate("/proc/version", target));
  const std::string copy = ReadFileBytes(target);
  // rfind from position 0 tests whether the copy begins with this text.
  EXPECT_EQ(copy.rfind("Linux version", 0), 0u);
  EXPECT_LT(copy.size(), 1000u);
}

TEST(FileUtilsTest, CopyOntoItselfKeepsTheFile) {
  TempDir dir;
  const std::string source = dir.Write("a.jpg", "picture bytes");
  // Copying a file onto itself, directly or through a ./ path, must succeed without emptying it.
  EXPECT_TRUE(CopyFileWithDate(source, source));
  EXPECT_TRUE(CopyFileWithDate(source, dir.Path().string() + "/./a.jpg"));
  // Through a symlink or a hard link in the gallery: still the picture itself.
  std::filesystem::create_symlink(source, dir.File("link.jpg"));
  std::filesystem::create_hard_link(source, dir.File("hard.jpg"));
  EXPECT_TRUE(CopyFileWithDate(source, dir.File("link.jpg")));
  EXPECT_TRUE(CopyFileWithDate(source, dir.File("hard.jpg")));
  EXPECT_EQ(ReadFileBytes(source), "picture bytes");
  // The symlink is not replaced by a regular copy.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.jpg")));
}

TEST(FileUtilsTest, OpenDocumentStartsTheDesktopHandler) {
  TempDir dir;
  const std::string log = dir.File("opened.txt");
  const std::string script = dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + log + "'\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // PATH is saved and restored because the calls below find xdg-open only through it.
  const char* saved = std::getenv("PATH");
  const std::string previous = saved ? saved : "";
  // Only the fake xdg-open script is on PATH, so OpenDocument runs it and the script logs its
  // argument.
  setenv("PATH", (dir.Path() / "bin").c_str(), 1);
  const bool opened = OpenDocument("-index.html");
  // A PATH without any xdg-open makes opening fail.
  setenv("PATH", (dir.Path() / "empty").c_str(), 1);
  const bool missing = OpenDocument("index.html");
  setenv("PATH", previous.c_str(), 1);

  EXPECT_TRUE(opened);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(OpenDocument(""));
  // The script may run after OpenDocument returns, so the log is polled for up to 200 × 10 ms = 2
  // s.
  for (int i = 0; i < 200 && ReadFileBytes(log).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadFileBytes(log), "./-index.html");  // never taken for an option
}

}  // namespace
}  // namespace zelvora
