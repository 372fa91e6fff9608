#pragma once
// Writing inside one folder tree without ever following a symbolic link.
// Every folder on the way from the root to a file is opened as a handle
// that refuses links, and the file is then made, renamed or removed
// relative to that handle: a folder swapped for a link while a run writes
// cannot lead a write anywhere else. The root itself is opened as named
// (the user chose it, links and all).
//
// Each call may come from any thread once Open has returned.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zelvora {

class TFolderBeneath {
 public:
  TFolderBeneath() = default;
  ~TFolderBeneath() { Close(); }
  TFolderBeneath(const TFolderBeneath&) = delete;
  TFolderBeneath& operator=(const TFolderBeneath&) = delete;

  // Opens root, an existing folder; false when it cannot be opened.
  bool Open(const std::string& root);
  void Close();
  bool IsOpen() const { return rootFd_ >= 0; }
  // Whether path names something below the root (by its text alone).
  bool Holds(std::string_view path) const;

  // Each takes a path below the root. A false answer with a link on the
  // way leaves that link's path in LinkMet().
  //
  // Creates or replaces the file with every byte, through a temporary file
  // renamed over it: a failed write leaves an existing file as it was.
  bool WriteFile(std::string_view path, std::string_view bytes);
  // Copies source (anywhere) to target, keeping the source's modification
  // time; a target that already is the source is left alone.
  bool CopyFile(const std::string& source, std::string_view target);
  bool SetModified(std::string_view path, std::int64_t secondsSince1970, long nanoseconds);
  // Removes a file (a link itself, never what it points to), or an empty
  // folder when folder is set.
  bool Remove(std::string_view path, bool folder = false);
  // Creates the folder and every missing one above it up to the root.
  bool MakeFolders(std::string_view path);

  // Runs write with a path that reaches path through a handle of its
  // folder, opened without following a link, for a writer that opens its
  // file by name (a library's muxer): its temporary file and the rename
  // land in that very folder whatever the path turns into meanwhile. False,
  // without running it, when that folder cannot be opened so or path is a
  // link; write's answer otherwise.
  bool WriteByName(std::string_view path, const std::function<bool(const std::string&)>& write);

  // The symbolic link that stopped the last failed call on this thread;
  // empty when none did.
  static const std::string& LinkMet();

 private:
  // The folder of path opened (O_PATH), and the last name in leaf; -1 when
  // a folder on the way is missing, a link or not a folder.
  int OpenFolderOf(std::string_view path, std::string& leaf) const;
  // The folder at relative (below the root) opened without following a
  // link; -1 otherwise.
  int OpenBelowRoot(std::string_view relative) const;
  // Whether the entry name in folder is a link; then it is noted.
  bool IsLink(int folder, const std::string& name, std::string_view path) const;

  int rootFd_ = -1;
  std::string root_;  // with a trailing separator
};

}  // namespace zelvora
