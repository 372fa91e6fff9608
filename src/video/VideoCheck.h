#pragma once
// The check of a published video before upload: its first frame decodes,
// an MP4 file has its index before its media (or a browser waits for the
// whole download), and whether it tells where it was shot.

#include <string_view>

namespace zelvora {

struct TVideoCheck {
  // False when the program's video module could not be loaded: then only
  // IndexAtFront was looked at.
  bool Supported = true;
  bool Decodes = false;
  // True for every file that is no MP4 or MOV.
  bool IndexAtFront = false;
  bool HasLocation = false;
};

TVideoCheck CheckVideoFile(std::string_view path);

// The top-level boxes of an MP4 or QuickTime file put "moov" before "mdat".
// False when either is missing or a box runs past the end.
bool Mp4IndexAtFront(std::string_view path);

}  // namespace zelvora
