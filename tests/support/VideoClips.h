#pragma once
// Video clips for the tests, made at test time with the ffmpeg tool, and
// the small edits of an MP4 index that no tool makes on purpose.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/TestSupport.h"

namespace zelvora::test {

// Runs ffmpeg with the arguments (inputs, codecs, options) writing
// dir/name; its path, or empty when ffmpeg failed.
std::string MakeClip(const TempDir& dir, const std::string& name, const std::string& arguments);

// A lavfi source of width x height frames that are black for the first
// blackSeconds, then white in their top half: the poster's side tells
// which way it was turned.
std::string HalfWhiteSource(int width, int height, double seconds, double blackSeconds);

// The clips a phone's folder holds:
std::string MakePortraitH264(const TempDir& dir);  // 320x180 stored, turned 90 degrees, AAC, 3 s
std::string MakeHevcMovWithPlace(const TempDir& dir);  // 320x240 HEVC/AAC, QuickTime location
std::string MakeVp9Webm(const TempDir& dir);           // 320x240 VP9/Opus
std::string MakeMjpegAvi(const TempDir& dir);          // 320x240 MJPEG/PCM

// All four in dir; an empty path where ffmpeg could not make the clip.
struct TPhoneClips {
  std::string Portrait, Hevc, Webm, Avi;
};
TPhoneClips MakePhoneClips(const TempDir& dir);

// A suite whose phone clips are made once, before its first test.
class PhoneClipsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static TempDir* dir_;
  static TPhoneClips clips_;
};

// Writes a turn of degrees (clockwise on screen) into the matrix of the
// first track of an MP4 or MOV file; false when it has no track header.
bool SetFirstTrackTurn(const std::string& path, double degrees);
// Sets the durations of the movie and every track's media header.
bool SetMp4Durations(const std::string& path, std::uint32_t movie, std::uint32_t media);

}  // namespace zelvora::test
