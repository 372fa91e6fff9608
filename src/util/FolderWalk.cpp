/*
 * Walks a folder tree depth first, holding one folder handle at a time. The start folder is opened
 * by its name. Each subfolder is opened relative to the current handle without following a link,
 * and the walk leaves it by opening ".." from it. A stack of levels keeps each folder's device and
 * inode, the length of its relative path and the subfolders it still has to enter, so each step
 * back up can be checked by identity. The relative path is one string shared by every level and
 * trimmed back on each return.
 */
#include "util/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace zelvora {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Retries only while a signal interrupts openat; on any other failure it returns -1 and leaves
// errno for WalkFolder to inspect.
int OpenAt(int at, const char* name, int flags) {
  int fd;
  do {
    fd = ::openat(at, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// One folder on the way down: where it is, and the subfolders still to enter.
struct TLevel {
  dev_t Device = 0;
  ino_t Inode = 0;
  std::size_t RelativeLength = 0;  // of the relative path with its "/"
  std::vector<std::string> Pending;  // in reverse order of entering
};

// Visits the entries of the open folder fd, noting its subfolders in level.
bool ReadLevel(int fd, std::string& relative, TLevel& level,
               const std::function<bool(const TWalkEntry&)>& visit) {
  // fdopendir takes over the handle it is given and closedir closes it, so the listing runs on a
  // duplicate and fd stays open for fstatat and for the rest of the walk.
  const int listed = ::dup(fd);
  if (listed < 0) return false;
  DIR* dir = ::fdopendir(listed);
  if (dir == nullptr) {
    ::close(listed);
    return false;
  }
  const std::size_t base = relative.size();
  // readdir returns null both at the end and on an error and sets errno only on an error, so errno
  // is cleared before the first read and again after each visit, which may itself change errno.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
    TWalkEntry walked;
    walked.Kind = S_ISREG(info.st_mode)   ? TWalkEntry::TKind::File
                  : S_ISDIR(info.st_mode) ? TWalkEntry::TKind::Folder
                  : S_ISLNK(info.st_mode) ? TWalkEntry::TKind::Link
                                          : TWalkEntry::TKind::Other;
    if (walked.Kind == TWalkEntry::TKind::Link) {
      struct stat target {};
      walked.LinkToFile =
          ::fstatat(fd, entry->d_name, &target, 0) == 0 && S_ISREG(target.st_mode);
    }
    relative.resize(base);
    relative.append(name);
    walked.Relative = relative;
    // Relative and Name both view the shared string, which the next entry overwrites, so visit
    // must not keep them past its call.
    walked.Name = std::string_view(relative).substr(base);
    if (visit(walked) && walked.Kind == TWalkEntry::TKind::Folder)
      level.Pending.emplace_back(name);
    errno = 0;
  }
  const bool whole = errno == 0;
  ::closedir(dir);
  relative.resize(base);
  // Pending was filled in listing order and WalkFolder takes from its back, so reversing it makes
  // subfolders get entered in the order they were listed.
  std::reverse(level.Pending.begin(), level.Pending.end());
  return whole;
}

bool SameFolder(int fd, const TLevel& level) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && info.st_dev == level.Device && info.st_ino == level.Inode;
}

}  // namespace

bool WalkFolder(const std::string& folder, const std::function<bool(const TWalkEntry&)>& visit) {
  if (folder.empty() || folder.find('\0') != std::string::npos) return false;
  int fd = OpenAt(AT_FDCWD, folder.c_str(), kFolderFlags);
  if (fd < 0) return false;
  std::string relative;
  std::vector<TLevel> levels(1);
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  levels.back().Device = info.st_dev;
  levels.back().Inode = info.st_ino;
  ok = ok && ReadLevel(fd, relative, levels.back(), visit);
  while (ok && !levels.empty()) {
    TLevel& level = levels.back();
    if (level.Pending.empty()) {
      // Back up one folder, by its handle: it must still be the folder
      // that was walked down from.
      levels.pop_back();
      if (levels.empty()) break;
      // A path longer than the system limit is never opened, because the parent is reached from
      // the current handle; SameFolder then fails the walk if ".." now leads to another folder.
      const int up = OpenAt(fd, "..", kFolderFlags);
      ::close(fd);
      fd = up;
      if (fd < 0 || !SameFolder(fd, levels.back())) {
        ok = false;
        break;
      }
      relative.resize(levels.back().RelativeLength);
      continue;
    }
    const std::string name = std::move(level.Pending.back());
    level.Pending.pop_back();
    const int down = OpenAt(fd, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (down < 0) {
      // Not to be read, or gone meanwhile: passed over, as a listing would.
      if (errno == EACCES || errno == ENOENT || errno == ENOTDIR || errno == ELOOP) continue;
      ok = false;
      break;
    }
    ::close(fd);
    fd = down;
    relative.append(name).push_back('/');
    TLevel next;
    ok = ::fstat(fd, &info) == 0;
    next.Device = info.st_dev;
    next.Inode = info.st_ino;
    next.RelativeLength = relative.size();
    levels.push_back(std::move(next));
    ok = ok && ReadLevel(fd, relative, levels.back(), visit);
  }
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace zelvora
