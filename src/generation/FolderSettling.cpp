// What the index keeps of a finished folder beyond its files: which files
// earlier runs wrote that this run did not, and which published pictures
// tell where they were taken.
#include <optional>
#include <string>
#include <unordered_map>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "generation/RunPlan.h"
#include "util/PathUtils.h"

namespace zelvora {

void TGenerationRun::SettleStaleFiles(const TRunPlan& plan) {
  // Never a picture of the list, whatever an index says. The pictures are
  // grouped by name at the first stale file: a library may hold a hundred
  // thousand, and a removed album a thousand stale files.
  std::optional<std::unordered_multimap<std::string, const std::string*>> picturesByName;
  const TGalleryWriter::TStale stale =
      writer_.SettleStale(plan.Params.RemoveStaleFiles, [&](const std::string& path) {
        if (!picturesByName) {
          picturesByName.emplace();
          for (int i = 0; i < plan.Count; ++i)
            if (plan.List.IsImage(i))
              picturesByName->emplace(FileNameOf(plan.List.Items(i)->FileName),
                                      &plan.List.Items(i)->FileName);
        }
        const auto [first, last] = picturesByName->equal_range(FileNameOf(path));
        for (auto it = first; it != last; ++it)
          if (fs_.SameFile(*it->second, path)) return true;
        return false;
      });
  staleLeft_ = stale.Left;
  staleRemoved_ = stale.Removed;
  writer_.Index().ForgetOtherSources();
}

void TGenerationRun::NotePublished(const TImageGalleryList& list, const TGallerySet& options,
                                   const TGenerationParams& params) {
  if (!params.PublishedPictures || !params.TellsPlace) return;
  // Counted as each folder is finished, while the index is open; a file
  // published twice (a picture kept in place twice in the list) counts once.
  std::vector<std::string> paths = params.PublishedPictures(list, options);
  std::erase_if(paths, [&](const std::string& path) {
    return !published_.insert(std::hash<std::string>{}(path)).second;
  });
  for (const bool tells : looks_.TellPlaces(paths, params.TellsPlace, [&](const std::string& path) {
         return writer_.Seen(path);
       }))
    placesCounted_ += tells ? 1 : 0;
}

}  // namespace zelvora
