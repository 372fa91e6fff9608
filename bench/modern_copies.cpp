// Where a modern run's processor time goes for each picture: the decode,
// the classic thumbnail, and for every row thumbnail and display copy its
// resampling and its JPEG encoding, the same calls a run makes. Prints the
// mean milliseconds per picture of each stage (thread processor time), so
// that a change to one stage can be judged alone.
//   zelvora_modern_copies FILE...
#include <time.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gallery/GallerySet.h"
#include "generation/PictureWork.h"
#include "generation/Thumbnail.h"
#include "html/ModernPages.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegWriter.h"
#include "imaging/Lanczos.h"

namespace {

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zelvora;
  TGallerySet options;
  options.PageStyle = TPageStyle::Modern;
  // Stage name -> total milliseconds, in the order first seen.
  std::vector<std::pair<std::string, double>> stages;
  std::map<std::string, std::size_t> at;
  auto add = [&](const std::string& name, double ms) {
    if (!at.count(name)) {
      at[name] = stages.size();
      stages.emplace_back(name, 0.0);
    }
    stages[at[name]].second += ms;
  };
  std::size_t bytesOut = 0;
  TPictureWorkspace workspace;
  int pictures = 0;
  for (int i = 1; i < argc; ++i) {
    TPictureTask task;
    task.FileName = argv[i];
    task.Load = task.QuickDecode = task.WebCompatible = true;
    task.ThumbBox = std::max(options.Thumb_MaxWidth, options.Thumb_MaxHeight);
    double t = CpuMs();
    if (!ReadImageFileInto(task.FileName, workspace.FileBytes)) continue;
    add("read file", CpuMs() - t);
    t = CpuMs();
    if (!LoadPicture(task, workspace, true)) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      continue;
    }
    add("decode " + std::to_string(workspace.Picture.Width()) + "x" +
            std::to_string(workspace.Picture.Height()),
        CpuMs() - t);
    ++pictures;
    t = CpuMs();
    auto thumb = MakeThumbnail(workspace.Picture, options);
    add("classic thumbnail", CpuMs() - t);
    t = CpuMs();
    if (thumb) bytesOut += EncodeBitmapAsJPEG(*thumb, options.Thumb_JPEGQuality, true)->size();
    add("classic thumbnail encode", CpuMs() - t);
    std::vector<TModernCopy> copies =
        ModernCopiesFor(workspace.Picture.Width(), workspace.Picture.Height(), true);
    std::vector<TChainSize> sizes;
    for (const TModernCopy& copy : copies) sizes.push_back({copy.Width, copy.Height});
    t = CpuMs();
    ResampleChain(std::move(workspace.Picture), sizes, [&](std::size_t k, const Bitmap& made) {
      const TModernCopy& copy = copies[k];
      const std::string name = (copy.Kind == TModernCopyKind::RowThumb ? "row " : "display ") +
                               std::to_string(made.Width()) + "x" + std::to_string(made.Height());
      add("resample " + name, CpuMs() - t);
      t = CpuMs();
      const int quality =
          copy.Kind != TModernCopyKind::RowThumb
              ? kDisplayCopyQuality
              : kRowThumbQuality[std::clamp((copy.Size + kRowHeight / 2) / kRowHeight, 1, 3) - 1];
      const auto jpeg = EncodeBitmapAsJPEG(made, quality, false);
      if (jpeg) bytesOut += jpeg->size();
      add("encode " + name, CpuMs() - t);
      t = CpuMs();
      return true;
    });
  }
  if (pictures == 0) return 1;
  double total = 0;
  for (const auto& [name, ms] : stages) {
    std::printf("%-36s %7.2f ms\n", name.c_str(), ms / pictures);
    total += ms;
  }
  std::printf("%-36s %7.2f ms per picture, %zu bytes of JPEG out per picture\n", "total",
              total / pictures, bytesOut / static_cast<std::size_t>(pictures));
  return 0;
}
