/*
 * Counts and explains the published pictures and videos that still tell where they were taken.
 * PublishedPicturePaths gathers the gallery's picture paths and the page background into one
 * sorted list without repeats, and PublishedPicturesWithPlace runs PublishedPictureTellsPlace over
 * that list, which asks the video probe about videos and the metadata check about pictures.
 * PlaceReason builds the summary's wording for one such file; when removal was asked for, it tries
 * the removal on an in-memory copy of the file's bytes to find why the place stayed.
 */
#include "publish/LocationSummary.h"

#include <algorithm>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "imaging/ImageLoader.h"
#include "metadata/PlaceRemoval.h"
#include "publish/LocationData.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "video/VideoKind.h"
#include "video/VideoProbe.h"

namespace zelvora {

std::vector<std::string> PublishedPicturePaths(const TImageGalleryList& list,
                                               const TGallerySet& options) {
  std::vector<std::string> paths;
  // The extra slot is for the background picture that may be added after the loop.
  paths.reserve(static_cast<std::size_t>(list.Count()) + 1);
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* item = list.Items(i);
    // A picture the run could not read was neither copied nor shown.
    if (!item->IsImage() || item->Number <= 0 || item->ThumbFileSize <= 0) continue;
    // With no image folder the source file itself was published; otherwise the copy named
    // ImageName, joined to ImageFolder as it stands with no separator added.
    paths.push_back(options.ImageFolder.empty() ? item->FileName
                                                : options.ImageFolder + item->ImageName);
  }
  if (!options.HTMLPage_Background.empty() && !options.OutputFolder.empty())
    paths.push_back(IncludeTrailingBackslash(options.OutputFolder) + options.HTMLPage_Background);
  // In order, each once.
  std::sort(paths.begin(), paths.end());
  // std::unique drops only neighbouring equals, and the sort has put every repeat next to its
  // twin, so a path listed twice is counted once.
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

bool PublishedPictureTellsPlace(const std::string& path) {
  // Videos go by the probe's HasLocation alone; pictures go through FileMayTellPlace, so damaged
  // metadata counts as telling.
  return IsVideoFile(path) ? ProbeVideoFile(path).HasLocation : FileMayTellPlace(path);
}

std::string PlaceReason(const std::string& path, bool removalAsked) {
  if (IsVideoFile(path))
    return removalAsked ? "a video whose place could not be left out (copied as it is, or kept where it lies)"
                        : "a video that names its place";
  const TPlaceTaken place = PlaceOfFile(path);
  // Damage ends the reason at once with its note; field names are not listed for such a file.
  if (place.Damage != TMetadataDamage::None)
    return "its metadata cannot be read whole: " + place.DamageNote;
  std::string reason = place.FieldNames();
  if (!removalAsked) return reason;
  std::string bytes, why;
  // A file that cannot be read leaves bytes empty, and the removal is still tried on the empty
  // string.
  if (std::optional<std::string> read = ReadFileBytes(path, kMaxPictureFileBytes)) bytes = std::move(*read);
  // The removal works only on this copy and the file on disk is not written. A refusal supplies
  // its own why; any other outcome gets the wording that the file was published where it lies.
  if (RemovePlaceTaken(bytes, &why) == TPlaceRemoval::Refused)
    return reason + (reason.empty() ? "" : ": ") + why;
  return reason + (reason.empty() ? "" : ": ") + "published where it lies, not as a copy";
}

int PublishedPicturesWithPlace(const TImageGalleryList& list, const TGallerySet& options) {
  int count = 0;
  for (const std::string& path : PublishedPicturePaths(list, options))
    if (PublishedPictureTellsPlace(path)) ++count;
  return count;
}

}  // namespace zelvora
