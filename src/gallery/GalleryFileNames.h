#pragma once
// The names of the files every gallery folder holds: its pages, the picture
// list and the options it was made with. The run writes them, the command
// line lists them, import reads them and a folder scan knows a gallery by
// them; all take them from here. The list and the options together mark a
// folder as a gallery.

#include <string>

namespace zelvora {

inline constexpr const char* kListFileName = "ImageIndex.igl";
inline constexpr const char* kOptionsFileName = "GalleryOptions.gof";
// The gallery's start page, and the page index of the framed layout (and
// of modern pages).
inline constexpr const char* kStartPageFileName = "index.html";
inline constexpr const char* kPageIndexFileName = "pageindex.html";

// "page" n ".html": thumbnail page n, counting from 1.
inline std::string PageFileName(int n) { return "page" + std::to_string(n) + ".html"; }
// "image" N: the page (".html") and display copies (".jpg") of the picture
// numbered N, where it has no name of its own.
inline std::string ImagePageStem(int number) { return "image" + std::to_string(number); }
inline std::string ImagePageFileName(int number) { return ImagePageStem(number) + ".html"; }

}  // namespace zelvora
