#pragma once
// What a finished run tells about places: how many of the pictures and
// videos it published tell where they were taken.

#include <string>
#include <vector>

namespace zelvora {

class TGallerySet;
class TImageGalleryList;

// The pictures a finished run wrote or linked: the copies in the gallery
// (with kept locations the pictures themselves) and the background picture.
std::vector<std::string> PublishedPicturePaths(const TImageGalleryList& list,
                                               const TGallerySet& options);

// Whether one of them tells (or, its metadata damaged, may tell) where it
// was taken; reads the file.
bool PublishedPictureTellsPlace(const std::string& path);

// Why a published file still tells (or may tell) where it was taken, for
// the run's summary: the fields it names, and with removal asked for, why
// they are still there.
std::string PlaceReason(const std::string& path, bool removalAsked);

// How many of them tell (or may tell) where they were taken.
int PublishedPicturesWithPlace(const TImageGalleryList& list, const TGallerySet& options);

}  // namespace zelvora
