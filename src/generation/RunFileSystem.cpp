#include "generation/RunFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "util/ContentHash.h"
#include "util/FileUtils.h"
#include "util/ParallelRanges.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

// Fewer status calls than this are not worth a thread of their own.
constexpr std::size_t kLooksPerThread = 256;
// Nor fewer reads of a source's first and last bytes than this.
constexpr std::size_t kReadsPerThread = 64;

// The folder the target will live in, or the nearest one above it that
// exists: free space and the mount point are asked of that.
std::string ExistingFolderFor(const std::string& path) {
  std::string folder = ExistingFolderOf(FolderOf(path));
  return folder.empty() ? std::string(1, PathSeparator()) : folder;
}

TFileStamp StampOf(const struct stat& info) {
  return {static_cast<std::int64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<TSourceLook> LookOf(const struct stat& info) {
  return TSourceLook{StampOf(info),
                     static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 +
                         info.st_ctim.tv_nsec,
                     static_cast<std::uint64_t>(info.st_ino), S_ISREG(info.st_mode)};
}

enum class TFollow { No, Links };

// What Look (following links, anything but a folder) or EntryStamp (the
// entry itself, a regular file only) finds at folder + name, for each name.
// A re-run looks at every file of the gallery and every picture: the calls
// wait on the file system, so several threads share them, and each name is
// looked up from its open folder (a gallery's files and a folder's pictures
// lie in a handful of folders), so that the whole path need not be walked
// each time.
std::vector<std::optional<TSourceLook>> LooksBelow(const std::string& folder,
                                                   const std::vector<std::string_view>& names,
                                                   TFollow follow) {
  std::vector<std::optional<TSourceLook>> looks(names.size());
  ForRangesInParallel(names.size(), kLooksPerThread, [&](std::size_t begin, std::size_t end) {
    std::map<std::string, int, std::less<>> folders;
    std::string leaf, path;
    for (std::size_t i = begin; i < end; ++i) {
      const std::string_view name = names[i];
      if (name.empty() || name.find('\0') != std::string_view::npos) continue;
      const std::size_t slash = name.find_last_of('/');
      const std::string_view below = slash == std::string_view::npos ? std::string_view()
                                                                     : name.substr(0, slash + 1);
      auto open = folders.find(below);
      if (open == folders.end()) {
        path.assign(folder).append(below);
        // Only searched, never read: a folder the user may enter but not
        // list still gives its files.
        open = folders
                   .emplace(std::string(below),
                            path.empty() ? AT_FDCWD
                                         : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
                   .first;
      }
      leaf.assign(name.substr(below.size()));
      struct stat info {};
      const int flags = follow == TFollow::No ? AT_SYMLINK_NOFOLLOW : 0;
      const bool found =
          open->second == AT_FDCWD || open->second >= 0
              ? !leaf.empty() && ::fstatat(open->second, leaf.c_str(), &info, flags) == 0
              : ::fstatat(AT_FDCWD, path.assign(folder).append(name).c_str(), &info, flags) == 0;
      if (!found || (follow == TFollow::No ? !S_ISREG(info.st_mode) : S_ISDIR(info.st_mode)))
        continue;
      looks[i] = LookOf(info);
    }
    for (const auto& [below, fd] : folders)
      if (fd >= 0) ::close(fd);
  });
  return looks;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec) &&
         !ec;
}

}  // namespace

bool TRealFileSystem::FileExists(const std::string& path) { return zelvora::FileExists(path); }

bool TRealFileSystem::DirectoryExists(const std::string& path) {
  return zelvora::DirectoryExists(path);
}

bool TRealFileSystem::ForceFolders(const std::string& path) {
  if (beneath_.IsOpen() && (beneath_.Holds(path) || beneath_.Holds(path + '/')))
    return beneath_.MakeFolders(path);
  return zelvora::ForceFolders(path);
}

namespace {

// What the last WriteFile of each thread wrote, for the index's record.
thread_local std::string lastWrittenPath, lastWrittenHash;

}  // namespace

bool TRealFileSystem::WriteByName(const std::string& path,
                                  const std::function<bool(const std::string&)>& write) {
  lastWrittenPath.clear();
  return beneath_.Holds(path) ? beneath_.WriteByName(path, write) : write(path);
}

std::string TRealFileSystem::WrittenHash(const std::string& path) {
  return path == lastWrittenPath ? lastWrittenHash : std::string();
}

bool TRealFileSystem::WriteFile(const std::string& path, std::string_view bytes) {
  lastWrittenPath.clear();
  const bool written = WriteFileAsked(path, bytes);
  // A hash costs far less than the write: publishing need not read the
  // file again to tell what it holds.
  if (written) {
    lastWrittenPath = path;
    lastWrittenHash = ContentHashOf(bytes);
  }
  return written;
}

bool TRealFileSystem::WriteFileAsked(const std::string& path, std::string_view bytes) {
  // Through a temporary file renamed over the target: a full disk leaves
  // the previous file of that name whole, never an empty or cut one. Not
  // flushed to the platter: gallery files are made again by the next run,
  // and a flush per file would cost more than the file itself.
  if (beneath_.Holds(path)) return beneath_.WriteFile(path, bytes);
  return ReplaceFileAtomically(path, bytes, false);
}

bool TRealFileSystem::CopyFile(const std::string& source, const std::string& target) {
  lastWrittenPath.clear();
  // A picture that already is where it should be is left as it is: the
  // copy looks at both files itself.
  if (beneath_.Holds(target)) return beneath_.CopyFile(source, target);
  return CopyFileWithDate(source, target);
}

bool TRealFileSystem::SetFileDate(const std::string& path, TDateTime date) {
  if (beneath_.Holds(path)) {
    if (!std::isfinite(date)) return false;
    const std::time_t seconds = UnixTimeFromDate(date);
    if (seconds == static_cast<std::time_t>(-1) && DecodeDateTime(date).year != 1969) return false;
    return beneath_.SetModified(path, seconds, DecodeDateTime(date).millisecond * 1'000'000L);
  }
  return SetFileDateOf(path, date);
}

std::int64_t TRealFileSystem::FileSize(const std::string& path) { return FileSizeOf(path); }

std::int64_t TRealFileSystem::FreeSpace(const std::string& path) {
  return FreeDiskSpace(ExistingFolderFor(path));
}

std::string TRealFileSystem::VolumeOf(const std::string& path) {
  return RootOf(ExistingFolderFor(path));
}

std::optional<TFileStamp> TRealFileSystem::Stamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StampOf(info);
}

IRunFileSystem::TSourceRead TRealFileSystem::ReadSource(const std::string& path,
                                                       std::size_t headBytes) {
  // One open for the stamp, the fingerprint and the first bytes.
  std::optional<TQuickContent> content = ReadQuickContent(path, headBytes);
  if (!content) return {};
  return {TFileStamp{content->Size, content->ModifiedNs, content->Hash}, std::move(content->Head)};
}

std::vector<IRunFileSystem::TSourceRead> TRealFileSystem::ReadSources(
    const std::vector<std::string>& paths, std::size_t headBytes) {
  // The reads wait on the file system, one open each: several threads
  // share them, as they share status calls.
  std::vector<TSourceRead> reads(paths.size());
  ForRangesInParallel(paths.size(), kReadsPerThread, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) reads[i] = ReadSource(paths[i], headBytes);
  });
  return reads;
}

std::optional<TSourceLook> TRealFileSystem::Look(const std::string& path) {
  struct stat info {};
  if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 ||
      S_ISDIR(info.st_mode))
    return std::nullopt;
  return LookOf(info);
}

IRunFileSystem::TWrittenLook TRealFileSystem::LookWritten(const std::string& path,
                                                         const std::string& source) {
  // Two status calls: the written file's serves both questions.
  struct stat written {}, read {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &written) != 0) return {};
  TWrittenLook look;
  if (!S_ISDIR(written.st_mode)) look.Look = LookOf(written);
  look.IsSource = source.find('\0') == std::string::npos && ::stat(source.c_str(), &read) == 0 &&
                  read.st_dev == written.st_dev && read.st_ino == written.st_ino;
  return look;
}

std::optional<std::string> TRealFileSystem::ReadFile(const std::string& path,
                                                     std::int64_t maxBytes) {
  // Only a regular file: a pipe that took a gallery file's name would hold
  // the run forever.
  std::string bytes;
  if (!ReadRegularFileInto(path, maxBytes, bytes)) return std::nullopt;
  return bytes;
}

std::string TRealFileSystem::ResolvedPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : resolved.string();
}

IRunFileSystem::TEntryLook TRealFileSystem::LookAtEntry(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return {S_ISLNK(info.st_mode), false};
  // Nothing there is no link: a file written there replaces whatever a
  // name put there meanwhile, and follows no link. Any other failure may
  // hide one.
  const bool nothing = errno == ENOENT;
  return {!nothing, nothing};
}

std::optional<TFileStamp> TRealFileSystem::EntryStamp(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return StampOf(info);
}

std::vector<std::optional<TSourceLook>> TRealFileSystem::EntryLooks(
    const std::string& folder, const std::vector<std::string_view>& names) {
  return LooksBelow(folder, names, TFollow::No);
}

std::vector<std::optional<TSourceLook>> TRealFileSystem::Looks(
    const std::vector<std::string>& paths) {
  const std::vector<std::string_view> names(paths.begin(), paths.end());
  return LooksBelow(std::string(), names, TFollow::Links);
}

std::vector<std::string> TRealFileSystem::FilesStartingWith(const std::string& folder,
                                                            const std::string& prefix) {
  // A gallery folder may hold a hundred thousand files: names are compared
  // as the listing gives them, and only those that match are kept.
  std::vector<std::string> files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix) && name != "." && name != "..")
      files.push_back(JoinPath(folder, name));
  }
  ::closedir(dir);
  return files;
}

std::optional<std::vector<std::string>> TRealFileSystem::FolderNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return std::vector<std::string>();
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const bool whole = errno == 0;
  ::closedir(dir);
  if (!whole) return std::nullopt;
  return names;
}

bool TRealFileSystem::RemoveFile(const std::string& path) {
  if (beneath_.Holds(path))
    return beneath_.Remove(path) || (errno == EISDIR && beneath_.Remove(path, true));
  std::error_code ec;
  return std::filesystem::remove(std::filesystem::path(path), ec) && !ec;
}

bool TRealFileSystem::SameFile(const std::string& a, const std::string& b) {
  return IsSameFile(a, b);
}

}  // namespace zelvora
