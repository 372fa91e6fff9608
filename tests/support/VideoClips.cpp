/*
 * Makes video clips by running the ffmpeg command line through RunCommand. It then patches MP4 and
 * QuickTime headers in place by finding a box type in the file's bytes and overwriting big-endian
 * fields after it. Makers return an empty path instead of throwing. PhoneClipsTest builds the four
 * phone clips once per suite in a heap-held TempDir that TearDownTestSuite deletes together with
 * them.
 */
#include "support/VideoClips.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace zelvora::test {

namespace {

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
  // Most significant byte first, as MP4 boxes store numbers: 0x00010000 becomes 00 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

bool Rewrite(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string MakeClip(const TempDir& dir, const std::string& name, const std::string& arguments) {
  const std::string path = dir.File(name);
  // -nostdin keeps ffmpeg off the test's standard input and -y lets it overwrite; the quoted
  // output path comes last.
  const TCommandResult result = RunCommand("ffmpeg -nostdin -hide_banner -loglevel error -y " +
                                           arguments + " " + ShellQuote(path));
  return result.status == 0 ? path : std::string();
}

std::string HalfWhiteSource(int width, int height, double seconds, double blackSeconds) {
  char text[256];
  // For HalfWhiteSource(320, 180, 3, 1.5): 3 s of black 320x180 at 30 fps, with a 320x90 white box
  // over the top half shown from t = 1.5 s.
  std::snprintf(text, sizeof text,
                "-f lavfi -i \"color=c=black:s=%dx%d:r=30:d=%g,drawbox=x=0:y=0:w=%d:h=%d:"
                "color=white:t=fill:enable='gte(t,%g)'\"",
                width, height, seconds, width, height / 2, blackSeconds);
  return text;
}

std::string MakePortraitH264(const TempDir& dir) {
  const std::string path =
      MakeClip(dir, "portrait.mp4",
               HalfWhiteSource(320, 180, 3, 1.5) +
                   " -f lavfi -i sine=d=3 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
  return !path.empty() && SetFirstTrackTurn(path, 90) ? path : std::string();
}

std::string MakeHevcMovWithPlace(const TempDir& dir) {
  return MakeClip(dir, "iphone.mov",
                  "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -f lavfi -i sine=d=2 -c:v libx265 "
                  "-x265-params log-level=error -tag:v hvc1 -c:a aac "
                  "-metadata location=+48.8584+002.2945/ "
                  "-metadata com.apple.quicktime.location.ISO6709=+48.8584+002.2945+035.000/ "
                  "-movflags use_metadata_tags");
}

std::string MakeVp9Webm(const TempDir& dir) {
  return MakeClip(dir, "clip.webm",
                  "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -f lavfi -i sine=d=2 "
                  "-c:v libvpx-vp9 -deadline realtime -c:a libopus");
}

std::string MakeMjpegAvi(const TempDir& dir) {
  return MakeClip(dir, "camera.avi",
                  "-f lavfi -i testsrc2=s=320x240:r=25:d=2 -f lavfi -i sine=d=2 "
                  "-c:v mjpeg -c:a pcm_s16le");
}

TPhoneClips MakePhoneClips(const TempDir& dir) {
  return {MakePortraitH264(dir), MakeHevcMovWithPlace(dir), MakeVp9Webm(dir), MakeMjpegAvi(dir)};
}

TempDir* PhoneClipsTest::dir_ = nullptr;
TPhoneClips PhoneClipsTest::clips_;

void PhoneClipsTest::SetUpTestSuite() {
  dir_ = new TempDir;
  clips_ = MakePhoneClips(*dir_);
}

void PhoneClipsTest::TearDownTestSuite() {
  delete dir_;
  dir_ = nullptr;
}

bool SetFirstTrackTurn(const std::string& path, double degrees) {
  std::string bytes = ReadFileBytes(path);
  const std::size_t box = bytes.find("tkhd");
  if (box == std::string::npos || box < 4) return false;
  // The matrix follows the header's times, id and duration (64-bit ones
  // in version 1).
  const std::size_t matrix = box + 44 + (bytes[box + 4] == 1 ? 12 : 0);
  if (matrix + 36 > bytes.size()) return false;
  const double radians = degrees * M_PI / 180;
  // 16.16 fixed point in two's complement: 1.0 is 0x00010000 and -1.0 is 0xFFFF0000.
  const auto fixed = [](double value) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * 65536)));
  };
  // Row by row a b u, c d v, x y w; w is 2.30 fixed point, so 1u << 30 is 1.0. At 90 degrees a = d
  // = 0, b = 1.0 and c = -1.0.
  const std::uint32_t values[9] = {fixed(std::cos(radians)), fixed(std::sin(radians)), 0,
                                   fixed(-std::sin(radians)), fixed(std::cos(radians)), 0,
                                   0, 0, 1u << 30};
  for (int i = 0; i < 9; ++i) PutBigEndian(bytes, matrix + 4 * i, values[i]);
  return Rewrite(path, bytes);
}

bool SetMp4Durations(const std::string& path, std::uint32_t movie, std::uint32_t media) {
  std::string bytes = ReadFileBytes(path);
  bool found = false;
  for (const auto& [name, value] :
       {std::pair<std::string_view, std::uint32_t>{"mvhd", movie}, {"mdhd", media}}) {
    for (std::size_t at = bytes.find(name); at != std::string::npos;
         at = bytes.find(name, at + 4)) {
      // In version 0 the duration follows version and flags, creation and modification times and
      // timescale, 20 bytes past the type.
      if (bytes[at + 4] != 0 || at + 24 > bytes.size()) continue;  // version 0 only
      PutBigEndian(bytes, at + 20, value);
      found = true;
    }
  }
  return found && Rewrite(path, bytes);
}

}  // namespace zelvora::test
