#pragma once
// Which files make up a gallery in an output folder: those of the gallery
// written there before (as its ImageIndex.igl and GalleryOptions.gof name
// them) and those of this run, so that zelvora-make can tell the stale ones
// and, with --clean, remove exactly those.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/RunFileSystem.h"

namespace zelvora::cli {

// Paths are compared as they are made here: absolute, lexically normal.
std::string GalleryPathKey(std::string_view path);

// The existing files of the gallery written into outputFolder before:
// its pages, thumbnails, picture and video copies, posters, page style,
// albums and background picture, named as the run names them (its own
// planner) from the list in its ImageIndex.igl and the options in its
// GalleryOptions.gof. Every listed picture counts as one the run found,
// whether it still exists or not. Nothing (an empty set) when the folder
// holds no ImageIndex.igl. Never a path outside the folder, never the list
// or the options file themselves.
std::set<std::string> PreviousGalleryFiles(const std::string& outputFolder);

// The list and options of the gallery in a folder, read before a run writes
// new ones over them. Which files they name is looked up only when needed
// (PreviousGalleryFiles): a folder with a gallery index never needs it, and
// looking costs several file-system calls per picture.
struct TPreviousGallery {
  std::string Folder;
  std::optional<std::string> ListText;  // nullopt: no ImageIndex.igl
  TGallerySet Options;
};
TPreviousGallery ReadPreviousGallery(const std::string& outputFolder);
// As above, from what was read. The files the run wrote since are named
// too, where the old gallery named them.
std::set<std::string> PreviousGalleryFiles(const TPreviousGallery& previous);

// The files the gallery of a finished run refers to or may have made: its
// pages, the pictures' files and the page style, every name each may take
// (a page the run found as it would write it was not written again).
std::set<std::string> FinishedGalleryFiles(const TImageGalleryList& list,
                                           const TGallerySet& options);

// The files of previous that are not in current and are no picture of the
// list (a gallery whose copies lie beside their pictures must not lose a
// picture), in path order.
std::vector<std::string> StaleGalleryFiles(const std::set<std::string>& previous,
                                           const std::set<std::string>& current,
                                           const TImageGalleryList& list);

// Of files, those that still hold byte for byte a picture the previous
// gallery listed (its plain copies): without a gallery index, the only
// files known to be as the gallery made them, and so the only ones it may
// remove. Links and special files are never among them.
std::vector<std::string> CopiesOfListedPictures(const std::vector<std::string>& files,
                                                const TPreviousGallery& previous);

// The platform's file system, noting every file the run writes or copies.
class TRecordingFileSystem : public TRealFileSystem {
 public:
  bool WriteFile(const std::string& path, std::string_view bytes) override;
  bool CopyFile(const std::string& source, const std::string& target) override;

  // Whether files written from now on are noted; true at first.
  void NoteWritten(bool note) { noting_ = note; }
  // Every file written or copied while noting, by its GalleryPathKey.
  std::set<std::string> Written() const;

 private:
  void Note(const std::string& path);

  mutable std::mutex mutex_;
  bool noting_ = true;
  std::vector<std::string> written_;  // as written, each time
};

}  // namespace zelvora::cli
