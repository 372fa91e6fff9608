// The real file system's looks at many files at once: each answers as the
// look at that one file would, whatever the file is and however many
// threads share the calls.

#include "generation/RunFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <functional>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "util/FileUtils.h"

namespace zelvora {
namespace {

namespace fs = std::filesystem;

bool Same(const std::optional<TSourceLook>& a, const std::optional<TSourceLook>& b) {
  if (!a || !b) return !a && !b;
  return a->SameEntry(*b) && a->Regular == b->Regular;
}

TEST(RealFileSystemLooks, ManyAtOnceAnswerAsOneByOne) {
  test::TempDir dir;
  const std::string root = dir.File("g") + "/";
  dir.Write("g/file.jpg", "picture");
  dir.Write("g/sub/deep.jpg", "deeper");
  fs::create_directories(root + "folder");
  fs::create_symlink(root + "file.jpg", root + "link.jpg");
  fs::create_symlink(root + "folder", root + "link-to-folder");
  fs::create_symlink(root + "gone.jpg", root + "dangling.jpg");
  ASSERT_EQ(::mkfifo((root + "pipe").c_str(), 0600), 0);
  // Enough files that several threads share them.
  for (int i = 0; i < 700; ++i) dir.Write("g/many/" + std::to_string(i) + ".jpg", "x");

  struct TCase {
    std::string Name;
    bool Look;   // what a look following links finds
    bool Entry;  // what a look at the entry itself finds: regular files only
  };
  std::vector<TCase> cases = {
      {"file.jpg", true, true},       {"sub/deep.jpg", true, true},
      {"link.jpg", true, false},      {"folder", false, false},
      {"link-to-folder", false, false}, {"dangling.jpg", false, false},
      {"pipe", true, false},          {"missing.jpg", false, false},
      {"nowhere/x.jpg", false, false}, {"sub/", false, false},
      {std::string("nul\0.jpg", 8), false, false},
  };
  for (int i = 0; i < 700; ++i) cases.push_back({"many/" + std::to_string(i) + ".jpg", true, true});

  std::vector<std::string> paths;
  std::vector<std::string_view> names;
  for (const TCase& c : cases) paths.push_back(root + c.Name);
  for (const TCase& c : cases) names.push_back(c.Name);
  TRealFileSystem disk;
  const std::vector<std::optional<TSourceLook>> looks = disk.Looks(paths);
  const std::vector<std::optional<TSourceLook>> entries = disk.EntryLooks(root, names);
  ASSERT_EQ(looks.size(), cases.size());
  ASSERT_EQ(entries.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(looks[i].has_value(), cases[i].Look);
    EXPECT_TRUE(Same(looks[i], disk.Look(paths[i])));
    EXPECT_EQ(entries[i].has_value(), cases[i].Entry);
    const std::optional<TFileStamp> stamp = disk.EntryStamp(paths[i]);
    EXPECT_EQ(entries[i].has_value(), stamp.has_value());
    if (entries[i] && stamp) {
      EXPECT_EQ(entries[i]->Stamp, *stamp);
    }
  }
  // A link is looked at as the file it leads to.
  EXPECT_TRUE(Same(looks[2], looks[0]));
  // Only a link may be one; nothing there is none, and needs no resolving.
  for (const auto& [name, link] : {std::pair{"file.jpg", false}, {"link.jpg", true},
                                   {"dangling.jpg", true}, {"missing.jpg", false},
                                   {"folder", false}})
    EXPECT_EQ(disk.MayBeLink(root + name), link) << name;
}

// A source is read once for its fingerprint, stamp and first bytes, many
// at a time as one by one; what a put checks of a file it wrote, and what
// a folder holds, come from as few calls.
TEST(RealFileSystemReads, SourcesWrittenFilesAndFoldersAnswerAsTheirSlowerForms) {
  test::TempDir dir;
  const std::string root = dir.File("s") + "/";
  const std::string big(200 * 1024, 'b');  // head and tail apart
  dir.Write("s/small.jpg", "\x89PNG\r\n\x1A\n and a little");
  dir.Write("s/big.jpg", big);
  dir.Write("s/empty.jpg", "");
  ASSERT_EQ(::mkfifo((root + "pipe.jpg").c_str(), 0600), 0);  // never waited on
  fs::create_symlink(root + "small.jpg", root + "link.jpg");
  std::vector<std::string> paths;
  for (const char* name : {"small.jpg", "big.jpg", "empty.jpg", "pipe.jpg", "link.jpg", "gone.jpg"})
    paths.push_back(root + name);
  for (int i = 0; i < 300; ++i) paths.push_back(dir.Write("s/many/" + std::to_string(i), "x"));

  TRealFileSystem disk;
  const std::vector<IRunFileSystem::TSourceRead> reads = disk.ReadSources(paths, 8);
  ASSERT_EQ(reads.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const IRunFileSystem::TSourceRead one = disk.ReadSource(paths[i], 8);
    EXPECT_EQ(reads[i].Stamp, one.Stamp);
    EXPECT_EQ(reads[i].Head, one.Head);
    std::optional<TFileStamp> slow = disk.Stamp(paths[i]);
    if (slow) slow->Content = QuickContentHash(paths[i]).value_or(0);
    EXPECT_EQ(one.Stamp, slow);
    if (one.Stamp) {
      EXPECT_EQ(*one.Head, ReadFileBytes(paths[i], 1 << 20)->substr(0, 8));
    }
    // The loader's whole read, into memory it reuses.
    std::string whole = "stale";
    EXPECT_EQ(ReadRegularFileInto(paths[i], 1 << 20, whole), one.Stamp.has_value());
    if (one.Stamp) {
      EXPECT_EQ(whole, ReadFileBytes(paths[i], 1 << 20));
    }
  }
  std::string bytes;
  bool tooLarge = false;
  EXPECT_FALSE(ReadRegularFileInto(root + "big.jpg", 1000, bytes, &tooLarge));
  EXPECT_TRUE(tooLarge);
  EXPECT_FALSE(reads[3].Stamp);  // the pipe
  EXPECT_FALSE(reads[5].Stamp);  // gone

  // Written onto its own source (a copy kept in place), or beside it.
  EXPECT_TRUE(disk.LookWritten(root + "link.jpg", root + "small.jpg").IsSource);
  const IRunFileSystem::TWrittenLook beside = disk.LookWritten(root + "big.jpg", root + "small.jpg");
  EXPECT_FALSE(beside.IsSource);
  EXPECT_TRUE(Same(beside.Look, disk.Look(root + "big.jpg")));
  EXPECT_FALSE(disk.LookWritten(root + "gone.jpg", root + "small.jpg").Look);

  // Nothing there is told apart from a link that leads nowhere.
  for (const auto& [name, link, nothing] :
       {std::tuple{"small.jpg", false, false}, {"link.jpg", true, false},
        {"gone.jpg", false, true}, {"gone/deeper.jpg", false, true}}) {
    const IRunFileSystem::TEntryLook entry = disk.LookAtEntry(root + name);
    EXPECT_EQ(entry.MayBeLink, link) << name;
    EXPECT_EQ(entry.Nothing, nothing) << name;
  }
  fs::create_symlink(root + "nowhere.jpg", root + "dangling.jpg");
  EXPECT_FALSE(disk.LookAtEntry(root + "dangling.jpg").Nothing);

  std::vector<std::string> names = disk.FolderNames(root).value();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.jpg", "dangling.jpg", "empty.jpg", "link.jpg",
                                             "many", "pipe.jpg", "small.jpg"}));
  EXPECT_EQ(disk.FolderNames(root + "missing/"), std::vector<std::string>());
  EXPECT_EQ(disk.FolderNames(root + "small.jpg/"), std::vector<std::string>());
}

// Pictures named relative to the working folder are found there.
TEST(RealFileSystemLooks, RelativeNamesAreTakenFromTheWorkingFolder) {
  test::TempDir dir;
  dir.Write("here.jpg", "picture");
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  TRealFileSystem disk;
  const std::vector<std::optional<TSourceLook>> looks = disk.Looks({"here.jpg", "not-here.jpg"});
  fs::current_path(before);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(looks[0] && looks[0]->Regular);
  EXPECT_FALSE(looks[1]);
}

// Below the gallery folder nothing is written, copied, dated or removed
// through a link: each refusal names the link, and the folder it points to
// stays as it was.
TEST(RealFileSystemBeneath, NothingGoesThroughALinkAndTheLinkIsNamed) {
  test::TempDir dir;
  const std::string root = dir.File("g") + "/";
  const std::string outside = dir.File("outside") + "/";
  const std::string source = dir.Write("photo.jpg", "picture");
  dir.Write("outside/old.jpg", "theirs");
  fs::create_directories(root + "images");
  fs::create_symlink(outside, root + "linked");
  fs::create_symlink(outside + "old.jpg", root + "images/old.jpg");
  TRealFileSystem files;
  ASSERT_TRUE(files.WriteOnlyBeneath(dir.File("g")));
  using TCall = std::function<bool(const std::string&)>;
  const std::vector<std::tuple<std::string, TCall, std::string>> cases = {
      {"write below a linked folder",
       [&](const std::string& p) { return files.WriteFile(p, "x"); }, "linked/a.jpg"},
      {"copy below a linked folder",
       [&](const std::string& p) { return files.CopyFile(source, p); }, "linked/a.jpg"},
      {"folders below a linked folder",
       [&](const std::string& p) { return files.ForceFolders(p); }, "linked/new"},
      {"remove below a linked folder",
       [&](const std::string& p) { return files.RemoveFile(p); }, "linked/old.jpg"},
      {"date below a linked folder",
       [&](const std::string& p) { return files.SetFileDate(p, 40000.0); }, "linked/old.jpg"},
      {"write over a linked file",
       [&](const std::string& p) { return files.WriteFile(p, "x"); }, "images/old.jpg"},
      {"write by name below a linked folder",
       [&](const std::string& p) {
         return files.WriteByName(p, [](const std::string&) { return true; });
       },
       "linked/a.mp4"},
      {"copy over a linked file",
       [&](const std::string& p) { return files.CopyFile(source, p); }, "images/old.jpg"},
  };
  const auto before = fs::last_write_time(outside + "old.jpg");
  for (const auto& [name, call, relative] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call(root + relative));
    const std::string link = relative.starts_with("linked") ? "linked" : relative;
    EXPECT_EQ(files.LinkMet(), root + link);
  }
  EXPECT_EQ(test::ReadFileBytes(outside + "old.jpg"), "theirs");
  EXPECT_EQ(fs::last_write_time(outside + "old.jpg"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  // Plain folders still take everything.
  EXPECT_TRUE(files.ForceFolders(root + "images/sub"));
  EXPECT_TRUE(files.CopyFile(source, root + "images/sub/a.jpg"));
  EXPECT_TRUE(files.SetFileDate(root + "images/sub/a.jpg", 40000.0));
  EXPECT_TRUE(files.RemoveFile(root + "images/sub/a.jpg"));
  // A writer that opens its file by name writes where the folder was found.
  EXPECT_TRUE(files.WriteByName(root + "images/sub/v.mp4", [](const std::string& path) {
    return WriteFileAtomically(path, "clip", false);
  }));
  EXPECT_EQ(test::ReadFileBytes(root + "images/sub/v.mp4"), "clip");
  EXPECT_TRUE(files.LinkMet().empty());
}

// A folder of the gallery swapped for a link to elsewhere again and again
// while files are written into it: not one byte lands elsewhere.
TEST(RealFileSystemBeneath, AFolderSwappedForALinkMeanwhileLeadsNowhere) {
  test::TempDir dir;
  const std::string root = dir.File("g") + "/";
  const std::string outside = dir.File("outside");
  const std::string source = dir.Write("photo.jpg", std::string(20000, 'p'));
  fs::create_directories(root + "images");
  fs::create_directories(outside);
  TRealFileSystem files;
  ASSERT_TRUE(files.WriteOnlyBeneath(root));
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) {
      std::error_code ec;
      fs::rename(root + "images", root + "images.real", ec);
      fs::create_symlink(outside, root + "images", ec);
      std::this_thread::yield();
      fs::remove(root + "images", ec);
      fs::rename(root + "images.real", root + "images", ec);
    }
  });
  for (int i = 0; i < 3000; ++i) {
    const std::string target = root + "images/p" + std::to_string(i % 50) + ".jpg";
    if (i % 2) files.WriteFile(target, "thumbnail");
    else files.CopyFile(source, target);
  }
  done = true;
  swapper.join();
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace zelvora
