#pragma once
// The check of a finished gallery before it is uploaded: every link of every
// page leads to a file inside the gallery folder, pages are whole and UTF-8,
// the pictures the pages name decode and have the size the pages give, the
// videos they name decode and start playing while they load,
// no temporary file of an interrupted run is left, and no published
// picture or video tells where it was taken.

#include <functional>
#include <string>
#include <vector>

namespace zelvora {

enum class TProblemKind {
  LeavesGallery,     // a link to "../", an absolute path or a "file:" address
  MissingFile,       // a link to a file of the gallery that is not there
  PageCutShort,      // a page that does not end with its closing tag
  PageNotUtf8,       // a page with bytes that are not UTF-8
  PictureDamaged,    // a picture a page names that does not decode or is cut short
  SizeMismatch,      // an img tag whose size is not the picture's
  TemporaryFile,     // a temporary file left by an interrupted run
  CarriesGpsPosition,
  VideoDamaged,          // a video a page names whose first frame does not decode
  VideoIndexAtEnd,       // an MP4 video that cannot start playing before it is all loaded
  VideoCarriesLocation,  // a video that tells where it was shot
};

struct TGalleryProblem {
  TProblemKind Kind;
  // Relative to the gallery folder, "/" between folders: the page for the
  // problems of a link, else the file itself.
  std::string File;
  // What the message names besides the file: the address of a link, the
  // two sizes of a mismatch, the offset of a bad byte.
  std::string Detail;

  friend bool operator==(const TGalleryProblem&, const TGalleryProblem&) = default;
};

struct TGalleryCheckResult {
  // Sorted by file, then kind.
  std::vector<TGalleryProblem> Problems;
  int Pages = 0;
  int Pictures = 0;
  // False when the folder could not be read or the check was stopped.
  bool Completed = false;
};

// Told how many of the files have been checked; returns false to stop the
// check. Called from the checking threads, never two at a time.
using TCheckProgress = std::function<bool(int done, int total)>;

// Checks the gallery in folder. Pictures are decoded on up to jobs threads
// (0: one per core), each once.
TGalleryCheckResult CheckGallery(const std::string& folder, const TCheckProgress& progress = {},
                                 int jobs = 0);

// One line: the file and what is wrong with it, in the interface language.
std::string DescribeProblem(const TGalleryProblem& problem);

}  // namespace zelvora
