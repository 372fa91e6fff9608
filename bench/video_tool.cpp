// One video job of the program, timed: what bench/video_bench.sh compares
// with the ffmpeg tool and with a plain copy of the same file.
//   zelvora_video_tool poster IN
//   zelvora_video_tool remux|convert IN OUT [MAX_SIZE [no-location]]
// Prints "wall SECONDS cpu SECONDS" (the process's user and system time)
// on success; exit 1 with the reason otherwise.
//   zelvora_video_tool encoding
// Prints the ffmpeg tool's options for the encoding a conversion uses
// (stereo sound), for the reference to convert alike.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "video/VideoCopy.h"
#include "video/VideoPoster.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int Fail(std::string_view why) {
  std::fprintf(stderr, "zelvora_video_tool: %.*s\n", static_cast<int>(why.size()), why.data());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelvora;
  if (argc < 3) return Fail("usage: poster IN | remux|convert IN OUT [MAX_SIZE [no-location]]");
  if (argc == 2 && std::string_view(argv[1]) == "encoding") {
    std::printf("-preset %s -crf %d -profile:v %s -b:a %d\n", kVideoEncoding.Preset,
                kVideoEncoding.Quality, kVideoEncoding.Profile,
                2 * kVideoEncoding.AudioBitRatePerChannel);
    return 0;
  }
  const std::string job = argv[1];
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  if (job == "poster") {
    const TVideoPoster poster = ReadVideoPoster(argv[2]);
    if (!poster.Picture) return Fail(VideoProblemText(poster.Info.Problem));
  } else if ((job == "remux" || job == "convert") && argc >= 4) {
    TVideoCopyOptions options;
    if (argc >= 5) options.MaxSize = std::atoi(argv[4]);
    options.RemoveLocation = argc >= 6 && std::string_view(argv[5]) == "no-location";
    const TVideoProblem problem =
        WriteVideoCopy(argv[2], argv[3],
                       job == "remux" ? TVideoCopyKind::Remux : TVideoCopyKind::Convert, options);
    if (problem != TVideoProblem::None) return Fail(VideoProblemText(problem));
  } else {
    return Fail("unknown job " + job);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::printf("wall %.3f cpu %.3f\n", wall.count(), CpuSeconds() - cpuStart);
  return 0;
}
