// The files a gallery takes and what stands for them on thumbnails.

#include "gallery/MediaKind.h"

#include <gtest/gtest.h>

#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "support/VideoClips.h"

namespace zelvora {
namespace {

// Matching ignores case, as "b.MOV" shows; video names count only when the second argument is
// true, and names outside both lists never count.
TEST(MediaKind, VideosJoinUnlessLeftOut) {
  const struct {
    const char* name;
    bool withVideos, withoutVideos;
  } cases[] = {{"a.jpg", true, true}, {"b.MOV", true, false}, {"c.webm", true, false},
               {"d.txt", false, false}, {"e.pcx", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsGalleryMediaFile(c.name, true), c.withVideos) << c.name;
    EXPECT_EQ(IsGalleryMediaFile(c.name, false), c.withoutVideos) << c.name;
  }
  // The video mask is the picture mask with video patterns after it, starting with ";*.mp4;", so
  // the picture patterns come first either way.
  EXPECT_TRUE(GalleryFileMask(true).starts_with(GalleryFileMask(false) + ";*.mp4;"));
  EXPECT_EQ(GalleryFileMask(false).find(".mp4"), std::string::npos);
}

TEST(MediaKind, PictureOrPoster) {
  test::TempDir dir;
  const std::string photo = dir.Write("a.jpg", test::MakeJpeg(test::MakeTestPattern(40, 30)));
  const std::string clip =
      test::MakeClip(dir, "b.mp4", "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libx264");
  const std::string fake = dir.Write("c.mp4", "not a video");
  ASSERT_FALSE(clip.empty());
  const auto photoPicture = LoadMediaPicture(photo);
  const auto clipPicture = LoadMediaPicture(clip);
  ASSERT_TRUE(photoPicture && clipPicture);
  EXPECT_EQ(photoPicture->Width(), 40);
  // The clip's picture takes its frame width, 64, from the 64x48 source.
  EXPECT_EQ(clipPicture->Width(), 64);
  EXPECT_FALSE(LoadMediaPicture(fake));
}

}  // namespace
}  // namespace zelvora
