#include "gallery/AddFolderImages.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gallery/ScanExclusion.h"
#include "gallery/ScanFolders.h"
#include "imaging/ImageKind.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"

namespace zelvora {

namespace {

// Folders and devices, pipes or sockets that merely carry a picture's name;
// and hidden files, which programs keep for themselves (thumbnail caches,
// a sidecar's "._" twin, test pictures inside a .venv).
constexpr int kNotAPicture = kFileAttrDirectory | kFileAttrSysFile | kFileAttrHidden;
constexpr std::size_t kCountEvery = 50;

struct TCollected {
  std::string order;  // lower-cased: the ascending order ignores letter case
  std::string path;
  bool regular = false;  // the folder listed a regular file: no need to look again
  std::string identity;  // PathIdentityKey, worked out once
};

bool StartsWithDot(std::string_view name) { return !name.empty() && name.front() == '.'; }

bool Stopping(const TAddFolderHooks& hooks) { return hooks.StopRequested && hooks.StopRequested(); }

}  // namespace

bool AddFolderImages(TImageGalleryList& list, std::string_view folder, bool includeSubfolders,
                     const TAddFolderHooks& hooks, const TGallerySet* gallery) {
  try {
    if (folder.empty() || !DirectoryExists(folder)) return false;

    std::vector<TCollected> collected;
    bool stopped = false;
    TScanFolders scan;
    scan.StartFolder = std::string(folder);
    scan.ScanSubfolders = includeSubfolders;
    scan.FileDetails = false;
    const TScanExclusion exclusion(scan.StartFolder, gallery);
    scan.LeaveOutFolder = [&](const std::string& subfolder) {
      // Hidden folders (.git, .venv, .thumbnails) hold no pictures of the
      // user's; they are passed over without a word.
      if (StartsWithDot(FileNameOf(subfolder))) return true;
      if (!exclusion.LeavesOut(subfolder)) return false;
      if (hooks.FolderLeftOut) hooks.FolderLeftOut(subfolder);
      return true;
    };
    scan.OnPathTooLong = hooks.PathTooLong;
    scan.OnFileFound = [&](const std::string& fullName, int attributes, TDateTime,
                           std::int64_t) {
      if ((attributes & kNotAPicture) == 0 &&
          (CanLoadImage(fullName) || (list.TakesVideos && IsVideoFile(fullName))))
        collected.push_back({LowerCase(fullName), fullName,
                             (attributes & kFileAttrSymLink) == 0 &&
                                 (attributes & kFileAttrArchive) != 0 &&
                                 TrimView(fullName).size() == fullName.size(),
                             PathIdentityKey(fullName)});
      if (hooks.ProcessEvents) hooks.ProcessEvents();
      if (Stopping(hooks)) {
        stopped = true;
        scan.Stop();
      }
    };
    // False only when the folder went away or the collector failed.
    if (!scan.Execute()) return false;

    // Sorted once and made duplicate-free afterwards: n log n however many
    // pictures the folder holds. The entries stay put; their places move.
    std::vector<const TCollected*> sorted;
    sorted.reserve(collected.size());
    for (const TCollected& entry : collected) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const TCollected* a, const TCollected* b) {
      const int order = a->order.compare(b->order);
      return order != 0 ? order < 0 : a->path < b->path;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const TCollected* a, const TCollected* b) {
                               return a->identity == b->identity;
                             }),
                 sorted.end());

    // Views into listed and collected keys, which stay put meanwhile.
    std::vector<std::string> listed;
    listed.reserve(static_cast<std::size_t>(list.Count()));
    for (const TImageGalleryLine& line : list.Lines()) {
      if (line.Item->IsImage()) listed.push_back(PathIdentityKey(line.Item->FileName));
    }
    std::unordered_set<std::string_view> known(listed.begin(), listed.end());
    known.reserve(listed.size() + sorted.size());

    list.BeginUpdate();
    try {
      for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (stopped || (i > 0 && Stopping(hooks))) break;
        const TCollected& entry = *sorted[i];
        if (known.insert(entry.identity).second)
          entry.regular ? list.AddListedFile(entry.path) : list.AddFile(entry.path);
        if (i % kCountEvery == 0 && hooks.ShowCount) hooks.ShowCount(list.ImageCount());
      }
    } catch (...) {
      list.EndUpdate();
      throw;
    }
    list.EndUpdate();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zelvora
