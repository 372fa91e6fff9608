#pragma once
// The place properties of one XMP packet: each one whole (the element from
// its start tag to its end tag, or the attribute with its name and quotes),
// so that writing spaces over it removes the property and keeps the packet
// well-formed and of the same length.

#include <string>
#include <string_view>
#include <vector>

#include "util/ByteReader.h"

namespace zelvora {

struct TXmpPlace {
  std::string Name;   // the qualified name as written, "photoshop:City"
  TByteRange Range;   // in the packet
  bool Position = false;
};

// Properties of rdf:Description only (top level), found by namespace URI,
// not by the prefix a writer chose. Properties with an empty value are left
// out. Text that is not well-formed ends the scan: what was found before it
// is returned and damaged is set.
std::vector<TXmpPlace> FindXmpPlaces(std::string_view packet, bool* damaged = nullptr);

}  // namespace zelvora
