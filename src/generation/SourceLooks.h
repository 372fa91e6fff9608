#pragma once
// How a run looks at its source files: each once per run (one status
// call), and its content (the quick fingerprint and the kind its bytes
// show) read only when the gallery index does not know the file as it is
// now. A re-run over unchanged pictures thus opens none of them. Used from
// the run's thread only (LookAhead shares its calls out itself).

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gallery/GalleryTargets.h"
#include "generation/GalleryIndex.h"
#include "generation/RunFileSystem.h"
#include "imaging/ImageKind.h"

namespace zelvora {

class TSourceLooks {
 public:
  // index: where what earlier runs read is kept, and this run's reads go;
  // consulted only while it is open.
  TSourceLooks(IRunFileSystem& fileSystem, TGalleryIndex& index)
      : fs_(fileSystem), index_(index) {}

  // Forgets every look: a new run looks again.
  void Clear() { entries_.clear(); }
  // Looks at each of paths not looked at yet, several at a time: what Look
  // then answers without a call of its own.
  void LookAhead(std::vector<std::string> paths);
  // Reads each of paths that Contents or SourceStamp would read (looked at,
  // a regular file the index does not know as it is now), several at a
  // time.
  void ReadAhead(const std::vector<std::string>& paths);

  // The file at path as the run first looked at it; nullopt when there is
  // nothing (or a folder).
  const std::optional<TSourceLook>& Look(const std::string& path);
  TSourceFacts Facts(const std::string& path);
  // The kind its bytes show; the name's kind when it cannot be read.
  TContentsKind Contents(const std::string& path);
  // Size, time and content fingerprint of a regular file; nullopt when
  // there is none or it cannot be read.
  std::optional<TFileStamp> SourceStamp(const std::string& path);
  // Whether each of paths tells where it was taken, by read (which reads
  // the file, and is called from several threads at once) unless the index
  // knows the file as it is now: as seen gives it, when the run has just
  // looked at it (null otherwise), else as a status call shows it.
  std::vector<bool> TellPlaces(
      const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& read,
      const std::function<const TSourceLook*(const std::string&)>& seen);

 private:
  struct TEntry {
    std::optional<TSourceLook> Look;
    bool Read = false;  // Content and Contents are known
    std::optional<std::uint64_t> Content;
    TContentsKind Contents;
  };
  TEntry& Entry(const std::string& path);
  TEntry& Read(const std::string& path);
  // Takes what the index knows of the entry at path, when it knows the file
  // as it is now; false when it must be read.
  bool TakeKnown(const std::string& path, TEntry& entry);
  // Takes what read found of the (regular) file at path, and records it.
  void TakeRead(const std::string& path, TEntry& entry, IRunFileSystem::TSourceRead read);

  IRunFileSystem& fs_;
  TGalleryIndex& index_;
  std::unordered_map<std::string, TEntry> entries_;
};

}  // namespace zelvora
