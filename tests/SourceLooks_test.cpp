// How a run looks at its sources: read ahead, many at a time, each answers
// as it would read on its own, and what was read is kept for the next run.

#include "generation/SourceLooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "generation/GalleryIndex.h"
#include "support/TestSupport.h"

namespace zelvora {
namespace {

TEST(SourceLooks, ReadAheadAnswersAsReadingOneByOne) {
  test::TempDir dir;
  std::vector<std::string> paths = {
      dir.Write("png-named.jpg", "\x89PNG\r\n\x1A\n and the rest"),
      dir.Write("jpeg.jpg", "\xFF\xD8\xFF\xE0 and the rest"),
      dir.Write("text.jpg", "no picture at all"),
      dir.File("missing.jpg"),
      dir.File("pipe.jpg"),
  };
  ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);  // never waited on
  paths.push_back(paths.front());                      // the same picture twice
  for (int i = 0; i < 300; ++i)
    paths.push_back(dir.Write("many/" + std::to_string(i) + ".gif", "GIF89a" + std::to_string(i)));
  // Settled files, and one changed just now: it may change again within the
  // same tick of the file system's clock, so its look alone is not kept.
  for (const std::string& path : paths)
    if (std::filesystem::is_regular_file(path))
      std::filesystem::last_write_time(
          path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
  const std::string fresh = paths.emplace_back(dir.Write("fresh.jpg", "\xFF\xD8\xFF\xE0 new"));

  TRealFileSystem disk;
  TGalleryIndex index;
  ASSERT_EQ(index.Open(dir.File(""), TIndexPlace::InMemory), TGalleryIndex::TOpened::Created);
  TGalleryIndex closed;
  TSourceLooks ahead(disk, index), alone(disk, closed);
  ahead.LookAhead(paths);
  ahead.ReadAhead(paths);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ahead.Contents(path).Kind, alone.Contents(path).Kind);
    EXPECT_EQ(ahead.Contents(path).WebCompatible, alone.Contents(path).WebCompatible);
    EXPECT_EQ(ahead.SourceStamp(path), alone.SourceStamp(path));
    // Kept for the next run: every regular file, and nothing else.
    EXPECT_EQ(index.FindSource(path).has_value(),
              alone.SourceStamp(path).has_value() && path != fresh);
  }
  EXPECT_EQ(ahead.Contents(paths[0]).Kind, ImageKind::PNG);
  EXPECT_FALSE(ahead.SourceStamp(paths[3]));
  EXPECT_FALSE(ahead.SourceStamp(paths[4]));
}

}  // namespace
}  // namespace zelvora
