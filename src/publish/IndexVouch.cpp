#include "publish/IndexVouch.h"

#include "util/FileUtils.h"
#include "util/PathUtils.h"

namespace zelvora {

TIndexVouch::TIndexVouch(const std::string& folder) : folder_(IncludeTrailingBackslash(folder)) {
  // A check changes nothing: only this folder's index, sound and of this
  // version, is taken, as it is; any other is left for a run to deal with.
  if (!FileExists(folder_ + std::string(TGalleryIndex::kFileName))) return;
  index_.OpenToRead(folder);
}

TPictureVouch TIndexVouch::Vouch() {
  if (!index_.IsOpen()) return {};
  return [this](const std::string& relative) { return Answer(relative); };
}

std::optional<TVouchedPicture> TIndexVouch::Answer(const std::string& relative) {
  const std::string path = folder_ + relative;
  const std::optional<TIndexRecord> record = index_.Find(path);
  if (!record || record->Width <= 0 || record->Height <= 0) return std::nullopt;
  const std::optional<TFileStamp> onDisk = fs_.Stamp(path);
  if (!onDisk || onDisk->Size != record->File.Size || onDisk->ModifiedNs != record->File.ModifiedNs)
    return std::nullopt;
  const bool bare = record->Kind == TIndexKind::Thumbnail ||
                    record->Kind == TIndexKind::Thumbnail2x ||
                    record->Kind == TIndexKind::DisplayCopy;
  return TVouchedPicture{record->Width, record->Height, bare};
}

}  // namespace zelvora
