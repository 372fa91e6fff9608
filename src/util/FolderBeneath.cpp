/*
 * Writes, copies, dates and removes files only inside one root folder held open as an O_PATH
 * descriptor, so a path given by name cannot lead out of it through a link or "..". Each operation
 * goes through OpenFolderOf, which checks that the path lies under the root, splits off the last
 * name and opens the folder above it. That folder is opened with openat2, which refuses links and
 * escapes, or, where openat2 is missing, one name at a time without following links. Replacing
 * writes fill a temporary file and rename it over the name. Open must come first: before it, or
 * after Close, every operation fails.
 */
#include "util/FolderBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "util/FileHandle.h"
#include "util/FileUtils.h"

namespace zelvora {

namespace {

// The path of the last link a walk refused. It is thread_local, so walks on other threads do not
// overwrite what LinkMet reports here; OpenFolderOf and MakeFolders clear it.
thread_local std::string linkMet;

// O_PATH opens a folder only to walk from it, without needing read permission; O_DIRECTORY makes
// anything else fail.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

int OpenAtRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The kernel's own walk that refuses links and anything leading above the
// folder; -2 where the kernel (or a sandbox) does not offer it.
int OpenBeneathByKernel(int root, const std::string& relative) {
#ifdef SYS_openat2
  // Set once openat2 proves unusable, so later calls go straight to the name-by-name walk.
  static std::atomic<bool> missing{false};
  if (missing) return -2;
  open_how how{};
  how.flags = kFolderFlags;
  // RESOLVE_BENEATH refuses absolute paths and ".." above root; RESOLVE_NO_SYMLINKS refuses any
  // link on the way.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EINTR);
  // ENOSYS (no such call), EPERM (a sandbox filter) and E2BIG (an open_how the kernel does not
  // know) say the call is unusable, not that the path is wrong.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
    missing = true;
    return -2;
  }
  return static_cast<int>(fd);
#else
  (void)root;
  (void)relative;
  return -2;
#endif
}

// The names of a relative path, in order; false for a name "..".
template <typename Each>
bool ForEachName(std::string_view relative, Each&& each) {
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    // Doubled or trailing slashes and "." are skipped: "a//b/./c" gives a, b, c.
    if (name.empty() || name == ".") continue;
    if (name == "..") return false;
    // The flag tells each whether this is the last name; a false from each stops the walk.
    if (!each(std::string(name), relative.empty())) return false;
  }
  return true;
}

// A new, empty temporary file in folder named as IsTemporaryFileName knows.
int CreateTemporaryIn(int folder, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The "b" before the counter keeps these names apart from those CreateTemporaryBeside makes
    // with its own counter in the same process.
    name = ".zelvora-" + std::to_string(::getpid()) + "-b" + std::to_string(counter.fetch_add(1)) +
           ".tmp";
    // O_EXCL with O_NOFOLLOW fails on any existing entry, a link included; only EEXIST tries a new
    // name, up to 100 times.
    const int fd = OpenAtRetrying(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                                  0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Fills a temporary file in folder through fill, then renames it to name;
// the temporary file goes again on any failure.
template <typename Fill>
bool ReplaceIn(int folder, const std::string& name, Fill&& fill) {
  std::string temporary;
  TFileHandle out(CreateTemporaryIn(folder, temporary));
  if (!out.Valid()) return false;
  struct stat existing {};
  // The existing file's permissions carry over; a link at the name is not followed for them.
  if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(existing.st_mode))
    ::fchmod(out.Get(), existing.st_mode & 07777);
  // The close below is checked as well, since it can report a delayed write error, and it happens
  // even when fill failed.
  const bool filled = fill(out.Get());
  // The rename replaces the entry itself: should a link have taken the
  // name meanwhile, the link goes, and nothing is written through it.
  if (!(out.Close() && filled) ||
      ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

// Retries on EINTR and after short writes; a write of zero bytes counts as a failure, so the loop
// cannot spin.
bool WriteEvery(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

const std::string& TFolderBeneath::LinkMet() { return linkMet; }

bool TFolderBeneath::Open(const std::string& root) {
  // Close first, so reopening never leaks the previous descriptor; on failure the object stays
  // closed.
  Close();
  if (root.empty() || root.find('\0') != std::string::npos) return false;
  rootFd_ = ::open(root.c_str(), kFolderFlags);
  if (rootFd_ < 0) return false;
  // root_ keeps a trailing slash, so Holds can test a prefix: with root "/a/b", "/a/bc/x" does not
  // start with "/a/b/".
  root_ = root.back() == '/' ? root : root + '/';
  return true;
}

void TFolderBeneath::Close() {
  if (rootFd_ >= 0) ::close(rootFd_);
  rootFd_ = -1;
  root_.clear();
}

bool TFolderBeneath::Holds(std::string_view path) const {
  // The size test rejects the root itself: a path must name something inside it.
  return rootFd_ >= 0 && path.size() > root_.size() && path.starts_with(root_) &&
         path.find('\0') == std::string_view::npos;
}

bool TFolderBeneath::IsLink(int folder, const std::string& name, std::string_view path) const {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
    return false;
  linkMet.assign(path);
  return true;
}

int TFolderBeneath::OpenBelowRoot(std::string_view relative) const {
  // The root itself gets a fresh descriptor, so the caller may close it without losing rootFd_.
  if (relative.empty()) return OpenAtRetrying(rootFd_, ".", kFolderFlags);
  const std::string wanted(relative);
  const int fd = OpenBeneathByKernel(rootFd_, wanted);
  // A missing name is a plain answer. Any other failure (ELOOP for a link, EXDEV for an escape)
  // falls through to the walk, which also records the link.
  if (fd >= 0 || (fd == -1 && errno == ENOENT)) return fd;
  // One name at a time, each opened without following a link: where the
  // kernel has no walk of its own, and to name the link it refused.
  int at = OpenAtRetrying(rootFd_, ".", kFolderFlags);
  std::string walked = root_;
  const bool whole = ForEachName(relative, [&](const std::string& name, bool) {
    if (at < 0) return false;
    walked += name;
    // O_NOFOLLOW makes a link fail here; IsLink then tells a link from a name that is missing or
    // not a folder.
    const int next = OpenAtRetrying(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) IsLink(at, name, walked);
    ::close(at);
    at = next;
    walked += '/';
    return next >= 0;
  });
  // A ".." stops the walk with at still open, so it is closed here; after a failed open at is
  // already -1.
  if (!whole && at >= 0) {
    ::close(at);
    return -1;
  }
  return at;
}

int TFolderBeneath::OpenFolderOf(std::string_view path, std::string& leaf) const {
  linkMet.clear();
  if (!Holds(path) || path.back() == '/') return -1;
  const std::string_view relative = path.substr(root_.size());
  const std::size_t slash = relative.find_last_of('/');
  // With root_ "/g/" and path "/g/a/b.jpg": relative is "a/b.jpg", leaf is "b.jpg" and folder "a"
  // is opened; "/g/x.jpg" opens the root itself.
  leaf.assign(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (leaf == "." || leaf == "..") return -1;
  return OpenBelowRoot(slash == std::string_view::npos ? std::string_view()
                                                       : relative.substr(0, slash));
}

bool TFolderBeneath::WriteFile(std::string_view path, std::string_view bytes) {
  std::string leaf;
  TFileHandle folder(OpenFolderOf(path, leaf));
  // The leaf is checked in the folder descriptor the rename will act in, not by a path looked up
  // again.
  if (!folder.Valid() || IsLink(folder.Get(), leaf, path)) return false;
  return ReplaceIn(folder.Get(), leaf, [&](int out) { return WriteEvery(out, bytes); });
}

bool TFolderBeneath::CopyFile(const std::string& source, std::string_view target) {
  std::string leaf;
  TFileHandle folder(OpenFolderOf(target, leaf));
  if (!folder.Valid() || IsLink(folder.Get(), leaf, target)) return false;
  int fd;
  do {
    // O_NONBLOCK keeps a pipe named as the source from blocking the open; the regular-file test
    // follows. The source is not limited to the root.
    fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  TFileHandle in(fd);
  struct stat from {}, there {};
  if (!in.Valid() || ::fstat(in.Get(), &from) != 0 || !S_ISREG(from.st_mode)) return false;
  // Copying a file onto itself would empty it before reading it.
  if (::fstatat(folder.Get(), leaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
    // The target already is the source, so there is nothing to copy.
    if (there.st_dev == from.st_dev && there.st_ino == from.st_ino) return true;
    if (S_ISDIR(there.st_mode)) return false;
  }
  // A half-written copy must not pass for the picture, nor replace one.
  return ReplaceIn(folder.Get(), leaf, [&](int out) {
    // UTIME_OMIT keeps the access time; the date is set before the rename, so the file shows up
    // under its name already dated.
    const std::timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    return CopyOpenFile(in.Get(), out) && ::futimens(out, times) == 0;
  });
}

bool TFolderBeneath::WriteByName(std::string_view path,
                                 const std::function<bool(const std::string&)>& write) {
  std::string leaf;
  TFileHandle folder(OpenFolderOf(path, leaf));
  if (!folder.Valid() || IsLink(folder.Get(), leaf, path)) return false;
  // This name reaches the folder already walked, not the path as written. The access call tells
  // both whether /proc is there and whether that folder is writable.
  const std::string held = "/proc/self/fd/" + std::to_string(folder.Get());
  // Without /proc the path as named is all there is.
  if (::access(held.c_str(), W_OK) != 0) return write(std::string(path));
  return write(held + "/" + leaf);
}

bool TFolderBeneath::SetModified(std::string_view path, std::int64_t secondsSince1970,
                                 long nanoseconds) {
  std::string leaf;
  TFileHandle folder(OpenFolderOf(path, leaf));
  if (!folder.Valid() || IsLink(folder.Get(), leaf, path)) return false;
  std::timespec times[2] = {{0, UTIME_OMIT}, {}};
  times[1].tv_sec = static_cast<std::time_t>(secondsSince1970);
  times[1].tv_nsec = nanoseconds;
  // AT_SYMLINK_NOFOLLOW changes a link's own time, never its target's.
  return ::utimensat(folder.Get(), leaf.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TFolderBeneath::Remove(std::string_view path, bool folder) {
  std::string leaf;
  TFileHandle at(OpenFolderOf(path, leaf));
  // With no link check, unlinkat removes the entry itself, link or not; AT_REMOVEDIR removes only
  // an empty folder.
  return at.Valid() && ::unlinkat(at.Get(), leaf.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
}

bool TFolderBeneath::MakeFolders(std::string_view path) {
  linkMet.clear();
  if (rootFd_ < 0 || path.find('\0') != std::string_view::npos) return false;
  std::string_view relative = path;
  // The root named without its trailing slash: with root_ "/g/", "/g" already exists.
  if (relative.size() + 1 == root_.size() && root_.starts_with(relative)) return true;
  if (!relative.starts_with(root_)) return false;
  relative.remove_prefix(root_.size());
  int at = OpenAtRetrying(rootFd_, ".", kFolderFlags);
  std::string walked = root_;
  const bool whole = ForEachName(relative, [&](const std::string& name, bool) {
    if (at < 0) return false;
    walked += name;
    // EEXIST lets existing folders be walked through; the O_DIRECTORY open next shows whether the
    // name really is one.
    if (::mkdirat(at, name.c_str(), 0777) != 0 && errno != EEXIST) {
      ::close(at);
      at = -1;
      return false;
    }
    const int next = OpenAtRetrying(at, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) IsLink(at, name, walked);
    ::close(at);
    at = next;
    walked += '/';
    return next >= 0;
  });
  if (at >= 0) ::close(at);
  // True only when every name exists as a folder and the last one opened.
  return whole && at >= 0;
}

}  // namespace zelvora
