#pragma once
// The check of a finished gallery before it is uploaded: every link of every
// page leads to a file inside the gallery folder, pages are whole and UTF-8,
// the pictures the pages name decode and have the size the pages give, the
// videos they name decode and start playing while they load,
// no temporary file of an interrupted run is left, no symbolic link leads
// out of the folder, no published picture or video tells where it was
// taken, and, where the gallery's options name its site address, every web
// address a page loads or calls its own lies below it. Besides the
// problems it gives notes: a home link that leads
// out of the gallery on purpose, and working files that need not be uploaded.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  TellsPlace,        // a picture tells where it was taken: Detail names the fields
  MetadataDamaged,   // a picture's metadata cannot be read whole: it may tell the place
  SymlinkLeavesGallery,  // a symbolic link to something outside the folder: never read
  ScriptLink,        // a "javascript:", "vbscript:" or "data:" link
  VideoDamaged,          // a video a page names whose first frame does not decode
  VideoIndexAtEnd,       // an MP4 video that cannot start playing before it is all loaded
  VideoCarriesLocation,  // a video that tells where it was shot
  // With a site address: a web address the page loads or names as its own
  // (a picture, a stylesheet, its canonical address, its shared picture)
  // that does not start with it. Links a visitor follows are not counted.
  OutsideSiteAddress,
  // Notes, not problems:
  HomeLinkLeavesGallery,  // the gallery's own home link leads out of it
  SideFile,          // a working file of the program or the system, not for upload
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
  std::vector<TGalleryProblem> Notes;
  int Pages = 0;
  int Pictures = 0;
  // False when the folder could not be read or the check was stopped.
  bool Completed = false;
};

// Told how many of the files have been checked; returns false to stop the
// check. Called from the checking threads, never two at a time.
using TCheckProgress = std::function<bool(int done, int total)>;

// What a record of the run that wrote a picture file tells of it, while the
// file is still as written: it decodes, at this size; bare when the run
// wrote it without metadata (thumbnails, converted and reduced copies).
struct TVouchedPicture {
  int Width = 0, Height = 0;
  bool Bare = false;
};
// Answers for a picture by its path relative to the gallery folder ("/"
// between folders); nullopt when no record vouches for the file as it is.
// Called from the checking threads at once.
using TPictureVouch = std::function<std::optional<TVouchedPicture>(const std::string& relative)>;

// Checks the gallery in folder. Pictures are decoded on up to jobs threads
// (0: one per core), each once; a picture vouch answers for is not decoded,
// and a bare one not read at all. The home link is the one the gallery's
// GalleryOptions.gof names.
TGalleryCheckResult CheckGallery(const std::string& folder, const TCheckProgress& progress = {},
                                 int jobs = 0, const TPictureVouch& vouch = {});

// One line: the file and what is wrong with it, in the interface language.
// What comes from the gallery's files (names, addresses) is cut to
// printable text of a sane length.
std::string DescribeProblem(const TGalleryProblem& problem);

// Whether a file name is one of the side files a check notes: the gallery
// index and what it leaves beside it, the list file, the desktop's own.
bool IsSideFileName(std::string_view name);

}  // namespace zelvora
