/*
 * An in-memory file system: a map holds the files under their resolved paths, and the lookups pass
 * each path through ResolvedPath, which rewrites a leading link prefix to its target. A folder
 * exists only through the files beneath it. Clock hands out a later time on each write. Written
 * and Removed record paths as the caller passed them, before resolution.
 */
#include "support/MemoryFileSystem.h"

#include <functional>

namespace zelvora::test {

void TMemoryFileSystem::Put(const std::string& path, const std::string& bytes,
                            std::int64_t modifiedNs) {
  // A zero time means now: the clock advances, so the file counts as newer than any earlier write.
  Files[ResolvedPath(path)] = {bytes, modifiedNs ? modifiedNs : ++Clock};
}

bool TMemoryFileSystem::FileExists(const std::string& path) {
  return Files.count(ResolvedPath(path)) > 0;
}

bool TMemoryFileSystem::DirectoryExists(const std::string& path) {
  // The sorted map puts any path beginning with "dir/" at or just after lower_bound("dir/"), so
  // one lookup tells whether the folder holds a file; a folder with no files does not exist.
  const std::string folder = ResolvedPath(path) + "/";
  const auto it = Files.lower_bound(folder);
  return it != Files.end() && it->first.starts_with(folder);
}

bool TMemoryFileSystem::WriteFile(const std::string& path, std::string_view bytes) {
  Files[ResolvedPath(path)] = {std::string(bytes), ++Clock};
  Written.push_back(path);
  return true;
}

bool TMemoryFileSystem::CopyFile(const std::string& source, const std::string& target) {
  const auto it = Files.find(ResolvedPath(source));
  if (it == Files.end()) return false;
  Files[ResolvedPath(target)] = it->second;  // a copy keeps its source's time
  Written.push_back(target);
  return true;
}

std::int64_t TMemoryFileSystem::FileSize(const std::string& path) {
  const auto it = Files.find(ResolvedPath(path));
  return it == Files.end() ? -1 : static_cast<std::int64_t>(it->second.Bytes.size());
}

std::optional<TFileStamp> TMemoryFileSystem::Stamp(const std::string& path) {
  const auto it = Files.find(ResolvedPath(path));
  if (it == Files.end()) return std::nullopt;
  return TFileStamp{static_cast<std::int64_t>(it->second.Bytes.size()), it->second.ModifiedNs};
}

IRunFileSystem::TSourceRead TMemoryFileSystem::ReadSource(const std::string& path,
                                                          std::size_t headBytes) {
  std::optional<TFileStamp> stamp = Stamp(path);
  if (!stamp) return {};
  const std::string& bytes = Files[ResolvedPath(path)].Bytes;
  // The content key is the hash of the bytes with the low bit set, so it is never zero. A
  // headBytes beyond the file's size yields the whole file.
  stamp->Content = std::hash<std::string>{}(bytes) | 1;
  return {stamp, bytes.substr(0, headBytes)};
}

std::optional<std::string> TMemoryFileSystem::ReadFile(const std::string& path,
                                                       std::int64_t maxBytes) {
  const auto it = Files.find(ResolvedPath(path));
  // A file larger than maxBytes reads as absent, just like a missing one.
  if (it == Files.end() || static_cast<std::int64_t>(it->second.Bytes.size()) > maxBytes)
    return std::nullopt;
  return it->second.Bytes;
}

std::string TMemoryFileSystem::ResolvedPath(const std::string& path) {
  for (const auto& [link, target] : Links)
    if (path == link || path.starts_with(link + "/")) return target + path.substr(link.size());
  return path;
}

std::vector<std::string> TMemoryFileSystem::FilesStartingWith(const std::string& folder,
                                                              const std::string& prefix) {
  std::vector<std::string> found;
  const std::string start = ResolvedPath(folder.ends_with("/") ? folder : folder + "/");
  for (const auto& [path, file] : Files) {
    if (!path.starts_with(start)) continue;
    const std::string name = path.substr(start.size());
    // Only direct children count; a name with a further slash lies in a subfolder.
    if (name.find('/') == std::string::npos && name.starts_with(prefix)) found.push_back(path);
  }
  return found;
}

std::optional<std::vector<std::string>> TMemoryFileSystem::FolderNames(
    const std::string& folder) {
  // Files, and the folders they imply, each once.
  std::vector<std::string> names;
  const std::string start = ResolvedPath(folder.ends_with("/") ? folder : folder + "/");
  for (const auto& [path, file] : Files) {
    if (!path.starts_with(start)) continue;
    std::string name = path.substr(start.size());
    name = name.substr(0, name.find('/'));
    if (names.empty() || names.back() != name) names.push_back(std::move(name));
  }
  return names;
}

bool TMemoryFileSystem::RemoveFile(const std::string& path) {
  // The path is logged even when nothing is erased; the result tells whether a file was there.
  Removed.push_back(path);
  return Files.erase(ResolvedPath(path)) > 0;
}

bool TMemoryFileSystem::SameFile(const std::string& a, const std::string& b) {
  // Two paths are the same only when they resolve alike and a file exists there.
  return ResolvedPath(a) == ResolvedPath(b) && FileExists(a);
}

}  // namespace zelvora::test
