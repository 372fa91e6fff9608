#pragma once
// The EXIF a converted or reduced copy of a picture carries: what people
// expect to keep when a phone's HEIC is published as JPEG (the date taken,
// the camera and lens, the exposure, the description, artist and
// copyright), written anew for the copy. Its orientation is upright (the
// copy is turned already) and its colour space sRGB (the copy's colours are
// converted); thumbnails and serial numbers stay behind, maker notes too
// unless their offsets count from their own start (Apple's, Fujifilm's: they
// read the same in the copy) and they fit in the copy's EXIF segment, and
// the GPS position comes along only when asked for.

#include <string>
#include <string_view>

namespace zelvora {

// A TIFF structure (little-endian) with IFD0, the EXIF IFD and, withPlace,
// the GPS IFD, for a copy of width x height pixels; empty when the source
// file has no EXIF that can be read.
std::string CopyExifBlock(std::string_view sourceFile, bool withPlace, int width, int height);

// The JPEG with an APP1 EXIF segment holding tiff after its SOI (and its
// JFIF segment, which must come first); the JPEG as it was when tiff is
// empty, too large for one segment or the JPEG has no SOI.
std::string WithExifSegment(std::string_view jpeg, std::string_view tiff);

// The source's XMP packet for a copy (the title, description, rating,
// keywords, creator and rights come along); without withPlace its place
// properties are blanked, and a packet that cannot be read whole stays
// behind. Empty when there is none.
std::string CopyXmpPacket(std::string_view sourceFile, bool withPlace);

// The JPEG with an APP1 XMP segment holding packet after its SOI, JFIF and
// EXIF segments; the JPEG as it was when packet is empty or too large.
std::string WithXmpSegment(std::string_view jpeg, std::string_view packet);

}  // namespace zelvora
