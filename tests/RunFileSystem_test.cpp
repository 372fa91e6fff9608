// The real file system's looks at many files at once: each answers as the
// look at that one file would, whatever the file is and however many
// threads share the calls.

#include "generation/RunFileSystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"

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

}  // namespace
}  // namespace zelvora
