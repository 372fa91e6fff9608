// The gallery's copies of videos: lossless where browsers play the
// streams, converted where they do not, whole or not at all.

#include "video/VideoCopy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "support/TestSupport.h"
#include "support/VideoClips.h"
#include "util/FileUtils.h"
#include "video/VideoCheck.h"
#include "video/VideoProbe.h"

namespace zelvora {
namespace {

using test::TempDir;

class VideoCopyTest : public test::PhoneClipsTest {
 protected:
  static std::vector<std::string> FilesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

// Each row pairs a probed clip and a convert setting with the copy kind and extension the plan
// must give. Never yields AsIs with no extension for the HEVC clip, yet still Remux into .webm for
// the WebM clip, so Never does not mean AsIs for every clip.
TEST_F(VideoCopyTest, PlanFollowsWhatBrowsersPlay) {
  // Each clip is probed once here; PlanVideoCopy works only from this probed info and never opens
  // the file.
  const TVideoInfo portrait = ProbeVideoFile(clips_.Portrait), hevc = ProbeVideoFile(clips_.Hevc),
                   webm = ProbeVideoFile(clips_.Webm), avi = ProbeVideoFile(clips_.Avi);
  using K = TVideoCopyKind;
  using C = TVideoConvert;
  // The rows point at the infos above, which live until the loop ends.
  const struct {
    const TVideoInfo* info;
    C convert;
    K kind;
    std::string_view extension;
  } cases[] = {
      {&portrait, C::Needed, K::Remux, ".mp4"},  {&webm, C::Needed, K::Remux, ".webm"},
      {&hevc, C::Needed, K::Convert, ".mp4"},    {&avi, C::Needed, K::Convert, ".mp4"},
      {&portrait, C::Always, K::Convert, ".mp4"}, {&hevc, C::Never, K::AsIs, ""},
      {&webm, C::Never, K::Remux, ".webm"},
  };
  for (const auto& c : cases) {
    const TVideoCopyPlan plan = PlanVideoCopy(*c.info, c.convert);
    // The message names the codec and the setting, so a failing row can be told apart from the
    // others.
    EXPECT_EQ(plan.Kind, c.kind) << c.info->VideoCodec << " " << VideoConvertName(c.convert);
    EXPECT_EQ(plan.Extension, c.extension) << c.info->VideoCodec;
  }
  // ParseVideoConvert ignores letter case and surrounding spaces, and gives an empty result for an
  // unknown word.
  for (const char* word : {"needed", " Always ", "NEVER"})
    EXPECT_TRUE(ParseVideoConvert(word)) << word;
  EXPECT_FALSE(ParseVideoConvert("sometimes"));
}

// A converted copy's frames: the long side limited, the shape kept, even
// sides (4:2:0) of at least 2; and the encoding's name changes with any
// setting while today's keeps the name its copies were made under.
TEST(VideoEncoding, FrameSizeAndName) {
  // Traced rows: with 0 as the limit, 641x361 only loses its odd pixels and becomes 640x360. With
  // a limit of 640, 1279x719 scales to 640 by 719*640/1279 ≈ 359.8, which becomes 360. A limit
  // larger than the frame leaves 100x50 as it is. 1000x3 limited to 100 would get 0.3 for its
  // short side, which is raised to 2.
  const struct {
    int width, height, maxSide;
    TPixelSize size;
  } sizes[] = {
      {640, 360, 320, {320, 180}},  {360, 640, 320, {180, 320}}, {641, 361, 0, {640, 360}},
      {1279, 719, 640, {640, 360}}, {100, 50, 1920, {100, 50}},  {1000, 3, 100, {100, 2}},
  };
  for (const auto& c : sizes)
    EXPECT_EQ(ConvertedFrameSize(c.width, c.height, c.maxSide), c.size)
        << c.width << "x" << c.height << " max " << c.maxSide;

  // Each name starts from a default TVideoEncoding and changes one setting, so every expectation
  // tests that one setting alone.
  const auto with = [](auto change) {
    TVideoEncoding encoding;
    change(encoding);
    return VideoEncodingName(encoding);
  };
  // The default encoding's name is the same as the name given with no argument. Quality changes
  // the crf number, while each other setting adds a word pair.
  EXPECT_EQ(VideoEncodingName(), "h264 crf 23");
  EXPECT_EQ(with([](TVideoEncoding& e) { e.Quality = 20; }), "h264 crf 20");
  EXPECT_EQ(with([](TVideoEncoding& e) { e.Preset = "slow"; }), "h264 crf 23 preset slow");
  EXPECT_EQ(with([](TVideoEncoding& e) { e.Profile = "main"; }), "h264 crf 23 profile main");
  EXPECT_EQ(with([](TVideoEncoding& e) { e.AudioBitRatePerChannel = 96000; }),
            "h264 crf 23 aac 96000");
}

// Every copy plays from its start: MP4 index before the media, the turn
// kept, one sound stream, the place gone when asked.
TEST_F(VideoCopyTest, CopiesPlayAndKeepTheirTurn) {
  // displayWidth and displayHeight are the sizes after the turn is applied. Only the HEVC copy
  // that keeps its place is expected to show a location.
  const struct {
    const std::string* source;
    TVideoCopyKind kind;
    const char* target;
    bool removeLocation;
    const char* video;
    const char* audio;
    int displayWidth, displayHeight;
    bool location;
  } cases[] = {
      {&clips_.Portrait, TVideoCopyKind::Remux, "portrait.mp4", false, "h264", "aac", 180, 320, false},
      {&clips_.Hevc, TVideoCopyKind::Convert, "iphone.mp4", false, "h264", "aac", 320, 240, true},
      {&clips_.Hevc, TVideoCopyKind::Convert, "private.mp4", true, "h264", "aac", 320, 240, false},
      {&clips_.Webm, TVideoCopyKind::Remux, "clip.webm", false, "vp9", "opus", 320, 240, false},
      {&clips_.Avi, TVideoCopyKind::Convert, "camera.mp4", false, "h264", "aac", 320, 240, false},
      {&clips_.Portrait, TVideoCopyKind::Convert, "portrait-converted.mp4", false, "h264", "aac", 180,
       320, false},
  };
  TempDir out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The starting value is -1, so a first report of 0 still passes the never-backwards check.
    double lastProgress = -1;
    TVideoCopyOptions options;
    options.RemoveLocation = c.removeLocation;
    // Progress reports must never go back, and the last one must be exactly 1.0.
    options.Progress = [&](double done) {
      EXPECT_GE(done, lastProgress);
      lastProgress = done;
    };
    const std::string target = out.File(c.target);
    // ASSERT ends the test here, because every check below probes the target.
    ASSERT_EQ(WriteVideoCopy(*c.source, target, c.kind, options), TVideoProblem::None);
    EXPECT_EQ(lastProgress, 1.0);
    const TVideoInfo copy = ProbeVideoFile(target);
    ASSERT_TRUE(copy.Ok()) << VideoProblemText(copy.Problem);
    EXPECT_EQ(copy.VideoCodec, c.video);
    EXPECT_EQ(copy.AudioCodec, c.audio);
    EXPECT_EQ(copy.AudioStreams, 1);
    EXPECT_EQ(copy.DisplayWidth(), c.displayWidth);
    EXPECT_EQ(copy.DisplayHeight(), c.displayHeight);
    EXPECT_EQ(copy.HasLocation, c.location);
    EXPECT_TRUE(copy.BrowserPixels);
    // The copy's length must stay within 0.15 s of the source's.
    EXPECT_NEAR(copy.Seconds, ProbeVideoFile(*c.source).Seconds, 0.15);
    // Only MP4 targets have their index position checked; the WebM copy is not.
    if (std::string_view(c.target).ends_with(".mp4")) { EXPECT_TRUE(Mp4IndexAtFront(target)); }
  }
}

// The clip built here has one video stream and eight sine sound streams.
TEST_F(VideoCopyTest, ConversionLimitsTheLongSideAndKeepsOneOfManySounds) {
  std::string inputs, maps;
  // Input 0 is the video, so sound inputs are numbered 1 to 8. Their tones run from 300 Hz to 1000
  // Hz in steps of 100 Hz.
  for (int i = 0; i < 8; ++i) {
    inputs += " -f lavfi -i sine=d=1:f=" + std::to_string(300 + 100 * i);
    maps += " -map " + std::to_string(i + 1);
  }
  const std::string eight = test::MakeClip(
      *dir_, "eight.mp4",
      "-f lavfi -i testsrc2=s=640x360:r=25:d=1" + inputs + " -map 0" + maps +
          " -c:v libx264 -c:a aac");
  ASSERT_EQ(ProbeVideoFile(eight).AudioStreams, 8);
  TempDir out;
  TVideoCopyOptions options;
  // The size limit affects only Convert: 640x360 becomes 320x180 with the shape kept. Remux keeps
  // 640x360.
  options.MaxSize = 320;
  // Both kinds share one options object, and both must keep just one of the eight sound streams.
  for (const TVideoCopyKind kind : {TVideoCopyKind::Convert, TVideoCopyKind::Remux}) {
    const std::string target = out.File(kind == TVideoCopyKind::Remux ? "remux.mp4" : "small.mp4");
    ASSERT_EQ(WriteVideoCopy(eight, target, kind, options), TVideoProblem::None);
    const TVideoInfo copy = ProbeVideoFile(target);
    EXPECT_EQ(copy.AudioStreams, 1);
    EXPECT_EQ(copy.Width, kind == TVideoCopyKind::Remux ? 640 : 320);
    EXPECT_EQ(copy.Height, kind == TVideoCopyKind::Remux ? 360 : 180);
  }
}

// Stopped, or failing, a copy leaves nothing behind: no target, no
// temporary file, and a file already at the target stays as it was.
TEST_F(VideoCopyTest, StoppedOrFailedCopyLeavesNoFile) {
  TempDir out;
  // The target already exists and holds text, not video, so a failed copy can be shown to leave it
  // untouched.
  const std::string kept = out.Write("kept.mp4", "earlier copy");
  std::atomic<int> asked{0};
  TVideoCopyOptions options;
  // Stop answers false for its first 20 calls and true from the 21st on, so the conversion is
  // stopped partway through.
  options.Stop = [&] { return ++asked > 20; };
  EXPECT_EQ(WriteVideoCopy(clips_.Hevc, kept, TVideoCopyKind::Convert, options),
            TVideoProblem::Cancelled);
  EXPECT_EQ(test::ReadFileBytes(kept), "earlier copy");

  // The text file is written into dir_, not out, so it does not appear in the listing checked at
  // the end.
  const std::string text = dir_->Write("text.mp4", "not a video");
  EXPECT_EQ(WriteVideoCopy(text, out.File("a.mp4"), TVideoCopyKind::Remux, {}),
            TVideoProblem::NotAVideo);
  // A remux to a .flv target fails as WriteFailed. So does a target in a folder that does not
  // exist, which is not created.
  EXPECT_EQ(WriteVideoCopy(clips_.Portrait, out.File("a.flv"), TVideoCopyKind::Remux, {}),
            TVideoProblem::WriteFailed);
  EXPECT_EQ(WriteVideoCopy(clips_.Portrait, out.File("missing/a.mp4"), TVideoCopyKind::Remux, {}),
            TVideoProblem::WriteFailed);
  // After all the failures, the output folder holds only the file that was there before.
  EXPECT_EQ(FilesIn(out), std::vector<std::string>{"kept.mp4"});
}

}  // namespace
}  // namespace zelvora

namespace zelvora {
namespace {

// Matroska keeps its tags in upper case: the place is found, and left out
// of a remuxed or converted copy when asked, in any case.
TEST(VideoCopyPlace, MatroskaLocationInAnyCase) {
  TempDir dir;
  const std::string source = test::MakeClip(
      dir, "place.webm",
      "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libvpx-vp9 -deadline realtime "
      "-metadata LOCATION=+59.9+010.7/ -metadata RECORDING_LOCATION=Oslo -metadata title=Boats");
  // MakeClip returns an empty path when ffmpeg cannot make the clip.
  if (source.empty()) GTEST_SKIP() << "ffmpeg cannot make a WebM clip";
  // The source must show a location before copying; otherwise the false results below would prove
  // nothing.
  ASSERT_TRUE(ProbeVideoFile(source).HasLocation);
  const struct {
    TVideoCopyKind kind;
    const char* target;
    bool removeLocation;
  } cases[] = {{TVideoCopyKind::Remux, "remux.webm", true},
               {TVideoCopyKind::Convert, "convert.mp4", true},
               {TVideoCopyKind::Convert, "kept.mp4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TVideoCopyOptions options;
    options.RemoveLocation = c.removeLocation;
    ASSERT_EQ(WriteVideoCopy(source, dir.File(c.target), c.kind, options), TVideoProblem::None);
    // The copy shows a location exactly when removal was not asked for.
    EXPECT_EQ(ProbeVideoFile(dir.File(c.target)).HasLocation, !c.removeLocation);
  }
}

// A phone's MOV names the camera, the date and the place as QuickTime keys
// and user data: a converted or remuxed copy keeps the camera and the
// dates, and the place only when asked, as exiftool reads them.
TEST(VideoCopyPlace, QuickTimeCopiesKeepCameraAndDates) {
  // The test is skipped when exiftool cannot run.
  if (test::RunCommand("exiftool -ver >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no exiftool";
  TempDir dir;
  // use_metadata_tags writes the com.apple.quicktime entries as QuickTime keys. The plain location
  // and creation_time go alongside them.
  const std::string source = test::MakeClip(
      dir, "phone.mov",
      "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v mjpeg -movflags use_metadata_tags "
      "-metadata com.apple.quicktime.make=Apple -metadata 'com.apple.quicktime.model=iPhone 12' "
      "-metadata com.apple.quicktime.creationdate=2021-05-01T12:20:30+0200 "
      "-metadata com.apple.quicktime.location.ISO6709=+59.9000+010.7000/ "
      "-metadata location=+59.9000+010.7000/ -metadata creation_time=2021-05-01T10:20:30Z");
  // This test does not skip when the clip cannot be made, unlike the Matroska one; it fails.
  ASSERT_FALSE(source.empty());
  const struct {
    TVideoCopyKind kind;
    const char* target;
    bool removeLocation;
  } cases[] = {{TVideoCopyKind::Convert, "kept.mp4", false},
               {TVideoCopyKind::Convert, "clean.mp4", true},
               {TVideoCopyKind::Remux, "clean.mov", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    TVideoCopyOptions options;
    options.RemoveLocation = c.removeLocation;
    const std::string copy = dir.File(c.target);
    ASSERT_EQ(WriteVideoCopy(source, copy, c.kind, options), TVideoProblem::None);
    // The path is quoted because it passes through a shell command line.
    const std::string quoted = test::ShellQuote(copy);
    // -s3 prints bare values, one per line, in the order the tags are asked for. The key's
    // creation date keeps its offset, while CreateDate holds the UTC time.
    EXPECT_EQ(test::RunCommand("exiftool -s3 -Keys:Make -Keys:Model -Keys:CreationDate "
                               "-QuickTime:CreateDate " + quoted).out,
              "Apple\niPhone 12\n2021:05:01 12:20:30+02:00\n2021:05:01 10:20:30\n");
    // -a -G1 -s lists every tag with its group. Any tag name containing GPS or Location counts as
    // a place.
    const std::string all = test::RunCommand("exiftool -a -G1 -s " + quoted).out;
    EXPECT_EQ(all.find("GPS") != std::string::npos || all.find("Location") != std::string::npos,
              !c.removeLocation) << all;
    // exiftool's validation prints just OK when it finds no warnings in the file's structure.
    EXPECT_EQ(test::RunCommand("exiftool -validate -warning -a -s3 " + quoted).out, "OK\n");
  }
}

}  // namespace
}  // namespace zelvora
