// How a run looks at its sources: read ahead, many at a time, each answers
// as it would read on its own, and what was read is kept for the next run.

#include "generation/SourceLooks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(index.FindSource(path).has_value(), alone.SourceStamp(path).has_value());
  }
  EXPECT_EQ(ahead.Contents(paths[0]).Kind, ImageKind::PNG);
  EXPECT_FALSE(ahead.SourceStamp(paths[3]));
  EXPECT_FALSE(ahead.SourceStamp(paths[4]));
}

}  // namespace
}  // namespace zelvora
