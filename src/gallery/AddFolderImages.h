#pragma once
// Adding every picture of a folder (and, if asked, of its subfolders) to the
// image list: what step 1's "Add to the list automatically" does.

#include <functional>
#include <string>
#include <string_view>

#include "gallery/ImageGalleryList.h"

namespace zelvora {

class TGallerySet;

// How the addition talks to the window around it. Every hook may be empty.
struct TAddFolderHooks {
  // Called with the list's picture count for path 0, 50, 100, ... added.
  std::function<void(int imageCount)> ShowCount;
  // Called after every entry the scan finds, so that the window stays alive.
  std::function<void()> ProcessEvents;
  // Asked between entries; true ends the scan (and the addition) there.
  std::function<bool()> StopRequested;
  // Told of every folder the scan leaves out (TScanExclusion).
  std::function<void(const std::string& folder)> FolderLeftOut;
  // Told of every folder or file whose path is too long to be opened.
  std::function<void(const std::string& path)> PathTooLong;
};

// Appends the loadable pictures of the folder (and its videos when the
// list takes them) in ascending order of their
// full paths (letter case ignored), never one that is already in the list.
// Subfolders that hold a gallery, or are the output folder of gallery, are left
// out (TScanExclusion); gallery may be null. False when the folder does
// not exist or on an unexpected failure; the pictures added until then
// stay. A stop request still returns true.
bool AddFolderImages(TImageGalleryList& list, std::string_view folder, bool includeSubfolders,
                     const TAddFolderHooks& hooks = {}, const TGallerySet* gallery = nullptr);

}  // namespace zelvora
