#pragma once
// A file system in memory, for fast tests of what writes gallery files:
// files with a size and a time, folders implied by the files, symbolic
// links as path prefixes that lead elsewhere.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "generation/RunFileSystem.h"

namespace zelvora::test {

class TMemoryFileSystem : public IRunFileSystem {
 public:
  struct TFile {
    std::string Bytes;
    std::int64_t ModifiedNs = 0;
  };
  std::map<std::string, TFile> Files;
  // A path starting with a key leads to the value instead.
  std::map<std::string, std::string> Links;
  // Paths written, copied or removed, in order.
  std::vector<std::string> Written, Removed;
  // Every write gets a new time, as a real clock gives it.
  std::int64_t Clock = 1'000'000'000;

  // Puts a file as the user would, with its own time.
  void Put(const std::string& path, const std::string& bytes, std::int64_t modifiedNs = 0);

  bool FileExists(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  bool ForceFolders(const std::string&) override { return true; }
  bool WriteFile(const std::string& path, std::string_view bytes) override;
  bool CopyFile(const std::string& source, const std::string& target) override;
  bool SetFileDate(const std::string&, TDateTime) override { return true; }
  std::int64_t FileSize(const std::string& path) override;
  std::int64_t FreeSpace(const std::string&) override { return std::int64_t{1} << 40; }
  std::string VolumeOf(const std::string&) override { return "/"; }
  std::optional<TFileStamp> Stamp(const std::string& path) override;
  TSourceRead ReadSource(const std::string& path, std::size_t headBytes) override;
  std::optional<std::string> ReadFile(const std::string& path, std::int64_t maxBytes) override;
  std::string ResolvedPath(const std::string& path) override;
  bool MayBeLink(const std::string& path) override { return Links.contains(path); }
  std::vector<std::string> FilesStartingWith(const std::string& folder,
                                             const std::string& prefix) override;
  std::optional<std::vector<std::string>> FolderNames(const std::string& folder) override;
  bool RemoveFile(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
};

}  // namespace zelvora::test
