#pragma once
// What a finished run tells about places: how many of the pictures it
// published carry a GPS position.

namespace zelvora {

class TGallerySet;
class TImageGalleryList;

// The pictures the run wrote or linked (the copies in the gallery, or with
// kept locations the pictures themselves, and the background picture)
// that carry a GPS position.
int PublishedPicturesWithGps(const TImageGalleryList& list, const TGallerySet& options);

}  // namespace zelvora
