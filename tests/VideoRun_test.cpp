// Videos in a run: taken into the list, a poster thumbnail, a copy every
// browser plays, a page that plays or links it, and nothing half written.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gallery/AddFolderImages.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/VideoWork.h"
#include "imaging/ImageLoader.h"
#include "support/PictureWriters.h"
#include "support/QuietRunHost.h"
#include "support/TestSupport.h"
#include "support/VideoClips.h"
#include "util/FileUtils.h"
#include "video/VideoCheck.h"
#include "video/VideoProbe.h"

namespace zelvora {
namespace {

using test::TempDir;

class VideoRunTest : public test::PhoneClipsTest {
 protected:
  VideoRunTest() : run(host, fs) {
    options.OutputFolder = out.Path().string() + "/";
    options.Video_MaxSize = 160;  // small conversions
    list.TakesVideos = true;
  }
  // The clips of the suite and one photo, in that order.
  void AddAll() {
    for (const std::string* clip : {&clips_.Portrait, &clips_.Hevc, &clips_.Webm, &clips_.Avi})
      ASSERT_GE(list.AddFile(*clip), 0) << *clip;
    ASSERT_GE(list.AddFile(photos.Write("photo.bmp", test::MakeBmp(test::MakeTestPattern(40, 30)))), 0);
  }
  TRunOutcome Run() {
    TGenerationParams params = ParamsForOptions(options);
    const char* data = std::getenv("ZELVORA_DATA_DIR");
    params.PageStyleFolder = std::string(data ? data : ".") + "/PageStyle";
    return run.Execute(list, options, params);
  }
  std::string Page(int number) { return ReadTextFile(out.File("image" + std::to_string(number) + ".html")).value_or(""); }

  TempDir out, photos;
  test::TQuietRunHost host;
  TRealFileSystem fs;
  TGenerationRun run;
  TGallerySet options;
  TImageGalleryList list;
};

TEST_F(VideoRunTest, ListTakesVideosOnlyWhenAsked) {
  TImageGalleryList pictures;
  EXPECT_LT(pictures.AddFile(clips_.Portrait), 0);
  EXPECT_GE(list.AddFile(clips_.Portrait), 0);
  // A folder scan keeps to the same rule.
  TempDir folder;
  std::filesystem::copy_file(clips_.Webm, folder.File("clip.webm"));
  folder.Write("photo.bmp", test::MakeBmp(test::MakeTestPattern(8, 8)));
  TImageGalleryList scanned;
  ASSERT_TRUE(AddFolderImages(scanned, folder.Path().string(), false));
  EXPECT_EQ(scanned.ImageCount(), 1);
  scanned.Clear();
  scanned.TakesVideos = true;
  ASSERT_TRUE(AddFolderImages(scanned, folder.Path().string(), false));
  EXPECT_EQ(scanned.ImageCount(), 2);
}

TEST_F(VideoRunTest, ClassicGalleryLinksPostersToPlayableCopies) {
  AddAll();
  options.Thumb_Description.ShowFlags = Show_ImageName;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  const struct {
    int number;
    const char* copy;  // name in the image folder
    int width, height;  // as played
    double seconds;
  } cases[] = {
      {1, "portrait.mp4", 180, 320, 3},  // remuxed, its turn kept
      {2, "iphone.mp4", 160, 120, 2},    // HEVC MOV converted, no larger than the limit
      {3, "clip.webm", 320, 240, 2},     // remuxed
      {4, "camera.mp4", 160, 120, 2},    // MJPEG AVI converted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const std::string copy = out.File(std::string("images/") + c.copy);
    ASSERT_TRUE(FileExists(copy));
    const TVideoCheck check = CheckVideoFile(copy);
    EXPECT_TRUE(check.Decodes);
    EXPECT_TRUE(check.IndexAtFront);
    const TImageGalleryItem& item = *list.Items(c.number - 1);
    EXPECT_EQ(item.ImageName, c.copy);
    EXPECT_EQ(item.ImageWidth, c.width);
    EXPECT_EQ(item.ImageHeight, c.height);
    EXPECT_NEAR(item.VideoSeconds, c.seconds, 0.1);
    // The poster is upright and as large as the copy plays.
    const auto poster = LoadImageFile(out.File("thumbnails/posters/" + item.ThumbName));
    ASSERT_TRUE(poster);
    EXPECT_EQ(poster->Width(), c.width);
    EXPECT_EQ(poster->Height(), c.height);
    const std::string page = Page(c.number);
    EXPECT_NE(page.find("<a href=\"images/" + std::string(c.copy) + "\"><img width=\""), std::string::npos);
    EXPECT_NE(page.find("src=\"thumbnails/posters/" + item.ThumbName + "\""), std::string::npos);
  }
  // The caption tells the length, the photo's does not.
  const std::string page1 = ReadTextFile(out.File("page1.html")).value_or("");
  EXPECT_NE(page1.find("&#9654;&nbsp;0:03"), std::string::npos);
  EXPECT_EQ(list.Items(4)->VideoSeconds, 0);
  EXPECT_TRUE(PicturesNotWhole(list).empty());
}

TEST_F(VideoRunTest, ModernPagePlaysTheVideo) {
  ASSERT_GE(list.AddFile(clips_.Webm), 0);
  options.PageStyle = TPageStyle::Modern;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  const std::string stem = "clip";
  const std::string page = ReadTextFile(out.File(stem + ".html")).value_or("");
  EXPECT_NE(page.find("<video controls playsinline preload=\"metadata\" "
                      "poster=\"thumbnails/posters/clip_thumb.jpg\" width=\"320\" height=\"240\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<source src=\"images/clip.webm\" type=\"video/webm\">"), std::string::npos);
  const std::string index = ReadTextFile(out.File("index.html")).value_or("");
  EXPECT_NE(index.find("0:02</span>"), std::string::npos);
}

// A first run into a folder of the user's own asks before it replaces
// their files at a video's names, as it does at a picture's.
TEST_F(VideoRunTest, FirstRunAsksBeforeReplacingFilesAtAVideosNames) {
  ASSERT_GE(list.AddFile(clips_.Webm), 0);
  for (const char* name : {"images/clip.webm", "thumbnails/posters/clip_thumb.jpg"}) {
    SCOPED_TRACE(name);
    TempDir mine;
    options.OutputFolder = mine.Path().string() + "/";
    mine.Write(name, "the user's own\n");
    host.Asked = 0;
    host.OverwriteReply = TOverwriteReply::No;
    EXPECT_EQ(Run(), TRunOutcome::Stopped);
    EXPECT_EQ(host.Asked, 1);
    EXPECT_EQ(ReadTextFile(mine.File(name)).value_or(""), "the user's own\n");
    EXPECT_FALSE(FileExists(mine.File("index.html")));
  }
}

TEST_F(VideoRunTest, RunResumesWithoutCopyingAgainAndDropsPlaces) {
  ASSERT_GE(list.AddFile(clips_.Hevc), 0);
  options.Image_RemoveLocation = true;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  const std::string copy = out.File("images/iphone.mp4");
  EXPECT_FALSE(ProbeVideoFile(copy).HasLocation);
  const auto written = std::filesystem::last_write_time(copy);
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_EQ(std::filesystem::last_write_time(copy), written);
}

TEST_F(VideoRunTest, AbortStopsAConversionLeavingNoFile) {
  ASSERT_GE(list.AddFile(clips_.Hevc), 0);
  options.Video_Convert = TVideoConvert::Always;
  // Abort as soon as the conversion lets events run.
  host.OnEvents = [this](bool) { run.Abort(); };
  EXPECT_EQ(Run(), TRunOutcome::Stopped);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path()))
    EXPECT_EQ(entry.path().extension().string().find(".mp4"), std::string::npos)
        << entry.path();
}

// Freeze holds a conversion where it is; Continue finishes it whole.
TEST_F(VideoRunTest, FreezeHoldsAConversionUntilContinue) {
  ASSERT_GE(list.AddFile(clips_.Avi), 0);
  int waits = 0;
  host.OnEvents = [&](bool waiting) {
    if (!waiting && waits == 0) run.Freeze();
    if (waiting && ++waits == 3) run.Continue();
  };
  ASSERT_EQ(Run(), TRunOutcome::Done);
  EXPECT_GE(waits, 3);
  EXPECT_TRUE(CheckVideoFile(out.File("images/camera.mp4")).Decodes);
}

// A clip that would be copied as it is (MJPEG with Video_Convert=never) is
// remuxed into a fresh file of its own kind when its place must go.
TEST_F(VideoRunTest, CopyAsItIsLeavesThePlaceBehindByRemuxing) {
  const std::string clip = test::MakeClip(photos, "camera.mov",
                                          "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v mjpeg "
                                          "-metadata location=+59.9+010.7/ -metadata title=Harbour");
  if (clip.empty()) GTEST_SKIP() << "ffmpeg cannot make an MJPEG clip";
  ASSERT_GE(list.AddFile(clip), 0);
  options.Video_Convert = TVideoConvert::Never;
  options.Image_RemoveLocation = true;
  ASSERT_EQ(Run(), TRunOutcome::Done);
  const TVideoInfo copy = ProbeVideoFile(out.File("images/camera.mov"));
  EXPECT_TRUE(copy.Ok());
  EXPECT_EQ(copy.VideoCodec, "mjpeg");
  EXPECT_FALSE(copy.HasLocation);
  EXPECT_TRUE(Mp4IndexAtFront(out.File("images/camera.mov")));
}

// A re-run keeps a copy only while its fingerprint is what it was when
// the copy was made; pages state the size the encoder makes, turned.
TEST(VideoWork, FingerprintAndPlayedSizeFollowTheEncoder) {
  TGallerySet options;
  options.Video_MaxSize = 320;
  options.Image_RemoveLocation = true;
  EXPECT_EQ(VideoCopyFingerprint(TVideoCopyKind::Convert, options),
            "video;h264 crf 23;max size=320;no place");
  EXPECT_EQ(VideoCopyFingerprint(TVideoCopyKind::Remux, options), "video;remux;no place");
  TVideoInfo info;
  info.Width = 641;
  info.Height = 361;
  info.Rotation = 90;
  EXPECT_EQ(VideoPlayedSize(info, TVideoCopyKind::Convert, 320), (TPixelSize{180, 320}));
  EXPECT_EQ(VideoPlayedSize(info, TVideoCopyKind::Remux, 320), (TPixelSize{361, 641}));
}

TEST_F(VideoRunTest, UnreadableVideoIsNamedWithThePictures) {
  const std::string text = photos.Write("notes.mp4", "this is no video at all\n");
  ASSERT_GE(list.AddFile(text), 0);
  ASSERT_GE(list.AddFile(photos.Write("photo.bmp", test::MakeBmp(test::MakeTestPattern(40, 30)))), 0);
  ASSERT_EQ(Run(), TRunOutcome::Done);
  const std::vector<TPictureTrouble> troubles = PicturesNotWhole(list);
  ASSERT_EQ(troubles.size(), 1u);
  EXPECT_EQ(troubles[0].Path, text);
  EXPECT_EQ(troubles[0].Result, TDecodeResult::NotAPicture);
  EXPECT_FALSE(list.Items(1)->Unreadable());
}

}  // namespace
}  // namespace zelvora
