// Probing videos and taking their posters: the clips a phone or camera
// writes, and the damaged or hostile files a folder may also hold.

#include "video/VideoPoster.h"
#include "video/VideoProbe.h"

#include <gtest/gtest.h>

#include <memory>

#include "gallery/TakenDate.h"
#include "support/TestSupport.h"
#include "support/VideoClips.h"
#include "video/VideoKind.h"

namespace zelvora {
namespace {

using test::TempDir;

// clips_ and dir_ used below come from test::PhoneClipsTest.
class VideoProbeTest : public test::PhoneClipsTest {
};

// Display sizes are after the turn: the portrait clip has rotation 90 and shows as 180x320.
TEST_F(VideoProbeTest, ReadsWhatPhonesAndCamerasWrite) {
  struct Case {
    const std::string* path;
    const char* video;
    const char* audio;
    int displayWidth, displayHeight, rotation;
    double seconds;
    bool location, browserPixels;
  } cases[] = {
      {&clips_.Portrait, "h264", "aac", 180, 320, 90, 3, false, true},
      {&clips_.Hevc, "hevc", "aac", 320, 240, 0, 2, true, true},
      {&clips_.Webm, "vp9", "opus", 320, 240, 0, 2, false, true},
      {&clips_.Avi, "mjpeg", "pcm_s16le", 320, 240, 0, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.path);
    // An empty path means ffmpeg could not make that clip.
    ASSERT_FALSE(c.path->empty()) << "ffmpeg could not make the clip";
    const TVideoInfo info = ProbeVideoFile(*c.path);
    ASSERT_TRUE(info.Ok()) << VideoProblemText(info.Problem);
    EXPECT_EQ(info.VideoCodec, c.video);
    EXPECT_EQ(info.AudioCodec, c.audio);
    EXPECT_EQ(info.AudioStreams, 1);
    EXPECT_EQ(info.DisplayWidth(), c.displayWidth);
    EXPECT_EQ(info.DisplayHeight(), c.displayHeight);
    EXPECT_EQ(info.Rotation, c.rotation);
    EXPECT_NEAR(info.Seconds, c.seconds, 0.1);
    EXPECT_EQ(info.HasLocation, c.location);
    // Every clip here, the MJPEG AVI included, is expected to have pixels browsers take.
    EXPECT_EQ(info.BrowserPixels, c.browserPixels);
  }
}

// The portrait clip is black for 1.5 s, then white in the top half of its
// stored frames; shown turned clockwise, the white half is on the right.
TEST_F(VideoProbeTest, PosterSkipsFlatFramesAndStandsUpright) {
  const TVideoPoster poster = ReadVideoPoster(clips_.Portrait);
  ASSERT_TRUE(poster.Picture) << VideoProblemText(poster.Info.Problem);
  const Bitmap& picture = *poster.Picture;
  ASSERT_EQ(picture.Width(), 180);
  ASSERT_EQ(picture.Height(), 320);
  // In white, gray or black frames all channels are equal, so the low byte alone is enough to
  // judge brightness.
  const auto brightness = [&](int x, int y) { return picture.PixelColor(x, y) & 0xFF; };
  // At mid-height, x 170 lies in the right half of the 180-pixel width and x 10 in the left half.
  EXPECT_GT(brightness(170, 160), 200u);
  EXPECT_LT(brightness(10, 160), 50u);

  // The other clips are not turned, so their posters keep the 320x240 display size.
  for (const std::string* path : {&clips_.Hevc, &clips_.Webm, &clips_.Avi}) {
    const TVideoPoster other = ReadVideoPoster(*path);
    ASSERT_TRUE(other.Picture) << *path;
    EXPECT_EQ(other.Picture->Width(), 320);
    EXPECT_EQ(other.Picture->Height(), 240);
  }
}

// A clip that is flat all through still gets a poster: its first frame
// from the starting point on.
TEST_F(VideoProbeTest, FlatClipStillGetsAPoster) {
  // The clip is black for its full 2 s, so no frame passes the flatness skip.
  const std::string path =
      test::MakeClip(*dir_, "black.mp4", "-f lavfi -i color=c=black:s=64x48:r=30:d=2 -c:v libx264");
  const TVideoPoster poster = ReadVideoPoster(path);
  ASSERT_TRUE(poster.Picture);
  EXPECT_EQ(poster.Picture->Width(), 64);
  // The centre pixel stays dark, so the poster is the black frame itself.
  EXPECT_LT(poster.Picture->PixelColor(32, 24) & 0xFF, 30u);
}

TEST_F(VideoProbeTest, BadInputGivesAReason) {
  // The bytes of this one-frame clip are the base that the damaged copies below are edited from.
  const std::string one = test::MakeClip(
      *dir_, "one.mp4",
      "-f lavfi -i color=c=red:s=64x64:r=1:d=1 -frames:v 1 -c:v libx264 -movflags +faststart");
  ASSERT_FALSE(one.empty());
  const std::string oneBytes = test::ReadFileBytes(one);

  const std::string zero = dir_->Write("zero.mp4", oneBytes);
  // Zeroed durations must give NoDuration.
  ASSERT_TRUE(test::SetMp4Durations(zero, 0, 0));
  const std::string fourHours = dir_->Write("four-hours.mp4", oneBytes);
  ASSERT_TRUE(test::SetMp4Durations(fourHours, 4 * 3600 * 1000, 0x7FFFFFFF));
  const std::string turned17 = dir_->Write("turned.mp4", oneBytes);
  // A turn of 17, which is not a multiple of 90, must give BadRotation.
  ASSERT_TRUE(test::SetFirstTrackTurn(turned17, 17));
  // The index of a plain MP4 is at its end: cut, the file has none.
  const std::string portraitBytes = test::ReadFileBytes(clips_.Portrait);
  // The cut keeps the first half of the bytes, rounded down.
  const std::string cut = dir_->Write("cut.mp4", portraitBytes.substr(0, portraitBytes.size() / 2));
  const std::string text = dir_->Write("notes.mp4", "These are not moving pictures.\n");
  // A file with sound only must give NoVideoStream.
  const std::string sound =
      test::MakeClip(*dir_, "sound.mp4", "-f lavfi -i sine=d=1 -c:a aac");

  // An 8200-pixel-wide frame must give TooLarge.
  const std::string wide = test::MakeClip(
      *dir_, "wide.mp4", "-f lavfi -i color=c=gray:s=8200x16:r=5:d=1 -c:v libx264");
  // An AVI header says what it likes about the frame rate.
  std::string fast = test::ReadFileBytes(clips_.Avi);
  // The rate fields are written at fixed offsets counted from the strh tag, least significant byte
  // first.
  const std::size_t strh = fast.find("strh");
  ASSERT_NE(strh, std::string::npos);
  // dwScale 1, dwRate 10 000 000 frames a second.
  for (const auto& [offset, value] : {std::pair{28, 1u}, std::pair{32, 10'000'000u}})
    for (int i = 0; i < 4; ++i) fast[strh + offset + i] = static_cast<char>(value >> (8 * i));
  const std::string fastPath = dir_->Write("fast.avi", fast);

  // Every damaged file must give the same problem from both the probe and the poster reader, no
  // picture, and a non-empty text.
  const struct {
    const std::string* path;
    TVideoProblem problem;
  } cases[] = {
      {&zero, TVideoProblem::NoDuration},     {&fourHours, TVideoProblem::TooLong},
      {&turned17, TVideoProblem::BadRotation}, {&cut, TVideoProblem::NotAVideo},
      {&text, TVideoProblem::NotAVideo},      {&sound, TVideoProblem::NoVideoStream},
      {&wide, TVideoProblem::TooLarge},   {&fastPath, TVideoProblem::BadFrameRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.path);
    EXPECT_EQ(ProbeVideoFile(*c.path).Problem, c.problem);
    const TVideoPoster poster = ReadVideoPoster(*c.path);
    EXPECT_EQ(poster.Info.Problem, c.problem);
    EXPECT_FALSE(poster.Picture);
    EXPECT_FALSE(VideoProblemText(c.problem).empty());
  }
}

// A clip's recorded date comes from its container, before its name and
// its file time.
TEST_F(VideoProbeTest, ClipsAreDatedByTheirContainer) {
  // The trailing space lets each row's metadata arguments be appended directly.
  const std::string source = "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -c:v libx264 ";
  const struct {
    const char* name;
    std::string arguments;
    const char* recorded;  // the date the container holds; nullptr: none
  } cases[] = {
      {"utc.mp4", source + "-metadata creation_time=2023-07-03T10:15:30Z",
       "2023-07-03T10:15:30Z"},
      {"apple.mov", source + "-movflags use_metadata_tags "
                             "-metadata com.apple.quicktime.creationdate=2023-07-03T14:15:30+0400 "
                             "-metadata creation_time=2020-01-01T00:00:00Z",
       "2023-07-03T14:15:30+0400"},
      {"recorded.mkv", source + "-metadata DATE_RECORDED=\"2023-07-03 12:15:30\"",
       "2023-07-03 12:15:30"},
      {"VID_20220105_101010.mp4", source + "-map_metadata -1", nullptr},
  };
  // One reference time serves both the read date and the expected parse, so the two are compared
  // on equal terms.
  const TDateTime now = Now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string clip = test::MakeClip(*dir_, c.name, c.arguments);
    ASSERT_FALSE(clip.empty());
    const TTakenDate date = ReadTakenDate(clip, now);
    // The apple.mov row carries two dates; the QuickTime creation date must win over
    // creation_time.
    if (c.recorded) {
      const std::optional<TTakenDate> expected = ParseContainerDate(c.recorded, now);
      ASSERT_TRUE(expected);
      EXPECT_EQ(date.Source, TDateSource::Container);
      EXPECT_NEAR(date.Shown, expected->Shown, 1e-6);
      EXPECT_NEAR(date.SortKey, expected->SortKey, 1e-6);
    } else {
      // -map_metadata -1 drops the container's dates, so the date must come from the VID_ file
      // name.
      EXPECT_EQ(date.Source, TDateSource::FileName);
    }
  }
}

TEST_F(VideoProbeTest, ReadsFromMemoryAsFromFile) {
  const std::string bytes = test::ReadFileBytes(clips_.Portrait);
  const TVideoPoster poster = ReadVideoPosterFromBytes(bytes);
  ASSERT_TRUE(poster.Picture);
  EXPECT_EQ(poster.Picture->Width(), 180);
  // The turn is read from memory just as it is from a file.
  EXPECT_EQ(ProbeVideoBytes(bytes).Rotation, 90);
  // An empty view must give NotAVideo, not a crash or an empty problem.
  EXPECT_EQ(ProbeVideoBytes(std::string_view()).Problem, TVideoProblem::NotAVideo);
}

// Durations are rounded to whole seconds, with 1 s as the least. So 0.2, 0 and -5 all give 0:01,
// and 59.6 gives 1:00. Hours appear only from 3600 s on, as with 3723 giving 1:02:03.
TEST(VideoFormatting, DurationAndKind) {
  const struct {
    double seconds;
    const char* text;
  } durations[] = {{42, "0:42"}, {0.2, "0:01"}, {0, "0:01"}, {59.6, "1:00"},
                   {725, "12:05"}, {3723, "1:02:03"}, {-5, "0:01"}};
  for (const auto& d : durations) EXPECT_EQ(FormatVideoDuration(d.seconds), d.text) << d.seconds;

  // The extension is matched without regard to letter case.
  for (const char* name : {"a.mp4", "B.MOV", "c.m4v", "d.3gp", "e.webm", "f.MKV", "g.avi"})
    EXPECT_TRUE(IsVideoFile(name)) << name;
  // The name must end in a known extension after a dot. A bare word, a further extension, or a
  // folder part with that ending does not count.
  for (const char* name : {"a.jpg", "mp4", "a.mp4.txt", "folder.mp4/clip"})
    EXPECT_FALSE(IsVideoFile(name)) << name;
}

}  // namespace
}  // namespace zelvora
