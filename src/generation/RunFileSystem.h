#pragma once
// The few file-system operations through which the generation run writes a
// gallery. Tests put a file system in between that fails a write, reports a
// full disk until space is freed, or fails a copy.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/DateValue.h"
#include "util/FolderBeneath.h"

namespace zelvora {

// A file as the directory entry describes it: enough to tell whether it is
// still the file that was written.
struct TFileStamp {
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // modification time, nanoseconds since 1970
  // A quick fingerprint of the content (its first and last 64 KiB), for
  // sources only: it tells a file swapped for another of the same size and
  // time. 0 where it was not taken.
  std::uint64_t Content = 0;
  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// A source file as one status call shows it. Size, both times and the
// inode together tell a file that is still the one read before: a file
// swapped for another with the same size and modification time has
// another change time or inode.
struct TSourceLook {
  TFileStamp Stamp;  // its Content is not taken by a look
  std::int64_t ChangedNs = 0;  // status change time; 0 where unknown
  std::uint64_t Inode = 0;     // 0 where unknown
  bool Regular = false;        // a regular file (not a device, a pipe...)
  // Whether both looks show the same file, unchanged; never where either
  // lacks its change time or inode.
  bool SameEntry(const TSourceLook& other) const {
    return ChangedNs != 0 && Inode != 0 && Stamp.Size == other.Stamp.Size &&
           Stamp.ModifiedNs == other.Stamp.ModifiedNs && ChangedNs == other.ChangedNs &&
           Inode == other.Inode;
  }
};

class IRunFileSystem {
 public:
  virtual ~IRunFileSystem() = default;

  virtual bool FileExists(const std::string& path) = 0;
  virtual bool DirectoryExists(const std::string& path) = 0;
  // Creates the folder with every missing parent.
  virtual bool ForceFolders(const std::string& path) = 0;
  // Creates or replaces the file with every byte; true when all were
  // written. A failed write leaves an existing file of that name as it was.
  virtual bool WriteFile(const std::string& path, std::string_view bytes) = 0;
  // Replaces an existing target; the copy keeps the source's modification
  // time. A failed copy leaves an existing target as it was.
  virtual bool CopyFile(const std::string& source, const std::string& target) = 0;
  virtual bool SetFileDate(const std::string& path, TDateTime date) = 0;
  // -1 when there is no such file.
  virtual std::int64_t FileSize(const std::string& path) = 0;
  // Free bytes on the volume that would hold path; -1 when unknown.
  virtual std::int64_t FreeSpace(const std::string& path) = 0;
  // The drive or mount point that holds path, as the disk-full message names it.
  virtual std::string VolumeOf(const std::string& path) = 0;
  // Size and modification time of a regular file; nullopt when there is none.
  virtual std::optional<TFileStamp> Stamp(const std::string& path) = 0;
  // How a source file's content is looked at: its Stamp with the Content
  // fingerprint taken, and its first headBytes from the same read.
  struct TSourceRead {
    // nullopt when there is no regular file or it cannot be read.
    std::optional<TFileStamp> Stamp;
    // nullopt where the bytes could not be handed over.
    std::optional<std::string> Head;
  };
  virtual TSourceRead ReadSource(const std::string& path, std::size_t headBytes) = 0;
  std::optional<TFileStamp> SourceStamp(const std::string& path) {
    return ReadSource(path, 0).Stamp;
  }
  // ReadSource for each of paths, in order.
  virtual std::vector<TSourceRead> ReadSources(const std::vector<std::string>& paths,
                                               std::size_t headBytes) {
    std::vector<TSourceRead> reads;
    reads.reserve(paths.size());
    for (const std::string& path : paths) reads.push_back(ReadSource(path, headBytes));
    return reads;
  }
  // One status call on path; nullopt when there is nothing or a folder.
  // Where change time and inode cannot be told, a look never shows the
  // same entry twice, so the content is read each time.
  virtual std::optional<TSourceLook> Look(const std::string& path) {
    if (!FileExists(path)) return std::nullopt;
    TSourceLook look;
    if (const std::optional<TFileStamp> stamp = Stamp(path)) {
      look.Stamp = *stamp;
      look.Regular = true;
    }
    return look;
  }
  // How the file just written to path looks (Look), and whether source
  // names that very file (SameFile): what a put checks of what it wrote.
  struct TWrittenLook {
    std::optional<TSourceLook> Look;
    bool IsSource = false;
  };
  virtual TWrittenLook LookWritten(const std::string& path, const std::string& source) {
    return {Look(path), SameFile(source, path)};
  }
  // The whole file, if it holds at most maxBytes; nullopt otherwise or when
  // it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path, std::int64_t maxBytes) = 0;
  // The path with every symbolic link resolved, as far as it exists; the
  // path itself where it cannot be resolved.
  virtual std::string ResolvedPath(const std::string& path) = 0;
  // Whether path itself (not a folder on the way) may be a symbolic link;
  // true where that cannot be told cheaply.
  virtual bool MayBeLink(const std::string& path) { return true; }
  // MayBeLink, and whether nothing at all is there (no entry, not even a
  // dangling link): what is asked of a file about to be written. Where
  // that cannot be told cheaply, something may be there.
  struct TEntryLook {
    bool MayBeLink = true;
    bool Nothing = false;
  };
  virtual TEntryLook LookAtEntry(const std::string& path) { return {MayBeLink(path), false}; }
  // Stamp of path itself when it is a regular file and no symbolic link;
  // nullopt otherwise. One status call where the platform allows.
  virtual std::optional<TFileStamp> EntryStamp(const std::string& path) {
    return MayBeLink(path) ? std::nullopt : Stamp(path);
  }
  // Each of names (paths below folder, which ends in a separator) as its
  // own entry shows it, in order: nullopt for what is no regular file or a
  // link. Where change time and inode cannot be told they are 0.
  virtual std::vector<std::optional<TSourceLook>> EntryLooks(
      const std::string& folder, const std::vector<std::string_view>& names) {
    std::vector<std::optional<TSourceLook>> looks;
    looks.reserve(names.size());
    for (std::string_view name : names) {
      std::optional<TSourceLook>& look = looks.emplace_back();
      if (const std::optional<TFileStamp> stamp = EntryStamp(folder + std::string(name)))
        look = TSourceLook{*stamp, 0, 0, true};
    }
    return looks;
  }
  // Look for each of paths, in order.
  virtual std::vector<std::optional<TSourceLook>> Looks(const std::vector<std::string>& paths) {
    std::vector<std::optional<TSourceLook>> looks;
    looks.reserve(paths.size());
    for (const std::string& path : paths) looks.push_back(Look(path));
    return looks;
  }
  // Files in folder (not below it) whose names start with prefix.
  virtual std::vector<std::string> FilesStartingWith(const std::string& folder,
                                                     const std::string& prefix) = 0;
  // The names of all entries in folder (not below it): none when it does
  // not exist; nullopt when it cannot be listed.
  virtual std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
    return std::nullopt;
  }
  // Removes a file, or an empty folder.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Whether both paths name one existing file.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // From now on every write, copy, new folder, date and removal below
  // folder goes through folder handles that never follow a link: a folder
  // swapped for a link meanwhile leads nowhere else. False when folder
  // cannot be opened; an empty folder ends this.
  virtual bool WriteOnlyBeneath(const std::string& folder) { return true; }
  // Runs write with a path to the same file for a writer that opens it by
  // name: below the folder of WriteOnlyBeneath, one that reaches it through
  // a folder handle opened without following a link. False, without
  // running it, when a link is on the way.
  virtual bool WriteByName(const std::string& path,
                           const std::function<bool(const std::string&)>& write) {
    return write(path);
  }
  // ContentHashOf the bytes the last WriteFile of this thread wrote to
  // path; empty when that write was of another path, or not known.
  virtual std::string WrittenHash(const std::string& path) { return {}; }
  // The symbolic link that stopped the last failed write of this thread;
  // empty when none did.
  virtual std::string LinkMet() { return {}; }
};

// The platform's file system.
class TRealFileSystem : public IRunFileSystem {
 public:
  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool ForceFolders(const std::string& path) override;
  bool WriteFile(const std::string& path, std::string_view bytes) override;
  bool CopyFile(const std::string& source, const std::string& target) override;
  bool SetFileDate(const std::string& path, TDateTime date) override;
  std::int64_t FileSize(const std::string& path) override;
  std::int64_t FreeSpace(const std::string& path) override;
  std::string VolumeOf(const std::string& path) override;
  std::optional<TFileStamp> Stamp(const std::string& path) override;
  TSourceRead ReadSource(const std::string& path, std::size_t headBytes) override;
  // Several at a time: ReadSource must be safe to call from several threads.
  std::vector<TSourceRead> ReadSources(const std::vector<std::string>& paths,
                                       std::size_t headBytes) override;
  std::optional<TSourceLook> Look(const std::string& path) override;
  TWrittenLook LookWritten(const std::string& path, const std::string& source) override;
  std::optional<std::string> ReadFile(const std::string& path, std::int64_t maxBytes) override;
  std::string ResolvedPath(const std::string& path) override;
  bool MayBeLink(const std::string& path) override { return LookAtEntry(path).MayBeLink; }
  TEntryLook LookAtEntry(const std::string& path) override;
  std::optional<TFileStamp> EntryStamp(const std::string& path) override;
  std::vector<std::optional<TSourceLook>> EntryLooks(
      const std::string& folder, const std::vector<std::string_view>& names) override;
  std::vector<std::optional<TSourceLook>> Looks(const std::vector<std::string>& paths) override;
  std::vector<std::string> FilesStartingWith(const std::string& folder,
                                             const std::string& prefix) override;
  std::optional<std::vector<std::string>> FolderNames(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool WriteOnlyBeneath(const std::string& folder) override { return beneath_.Open(folder); }
  std::string LinkMet() override { return TFolderBeneath::LinkMet(); }
  std::string WrittenHash(const std::string& path) override;
  bool WriteByName(const std::string& path,
                   const std::function<bool(const std::string&)>& write) override;

 private:
  bool WriteFileAsked(const std::string& path, std::string_view bytes);
  TFolderBeneath beneath_;
};

}  // namespace zelvora
