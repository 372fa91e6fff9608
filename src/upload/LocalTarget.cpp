/*
 * Implements the target for a folder on this computer with POSIX calls and std::filesystem. Every
 * path a caller gives is relative, and Full joins it to the folder. Connect creates the folder and
 * checks that it is one; the later calls rely on it being there. System errors become a kind and a
 * message through Failed, which always returns false so that a method can end with it. Upload
 * copies through a descriptor holder whose explicit Close reports a late write error, and List
 * walks the folder recursively, entering each linked folder once.
 */
#include "upload/LocalTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace zelvora {

namespace {

namespace fs = std::filesystem;

// What an error of the system means for the publish. A share that went
// away or timed out may come back; the rest will not by trying again.
TTargetFailure KindOf(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return TTargetFailure::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return TTargetFailure::Permission;
    case ENOTDIR:
      return TTargetFailure::NotAFolder;
    case EIO:
    case ENOTCONN:
    case ETIMEDOUT:
    case ESTALE:
    case EHOSTDOWN:
    case EINTR:
      return TTargetFailure::Transient;
    default:
      return TTargetFailure::Other;
  }
}

// Returns false every time, so a failing method can write return Failed(...). The message is the
// path followed by the system's text for the code, e.g. "/srv/g/a.jpg: No space left on device",
// with kind DiskFull.
bool Failed(TTargetError& error, int code, const std::string& what) {
  error.Kind = KindOf(code);
  error.Message = what + ": " + std::strerror(code);
  return false;
}

// Owns one descriptor and closes it when destroyed, unless Close already took it. A negative value
// means none, so a failed open is held without effect; copying is deleted so that nothing closes
// twice.
class TDescriptor {
 public:
  explicit TDescriptor(int fd) : fd_(fd) {}
  ~TDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now: a share may report a failed write only here.
  bool Close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor never closes the descriptor again, whatever close
    // returns.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

}  // namespace

// Trailing slashes are dropped so that Full adds exactly one, e.g. "/srv/g//" becomes "/srv/g"; a
// lone "/" is kept.
TLocalTarget::TLocalTarget(std::string folder) : folder_(std::move(folder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::string TLocalTarget::Full(const std::string& path) const {
  // An empty path names the folder itself; "/srv/g" with "pics/a.jpg" gives "/srv/g/pics/a.jpg".
  return path.empty() ? folder_ : folder_ + "/" + path;
}

bool TLocalTarget::Connect(TTargetError& error) {
  std::error_code ec;
  // Its error is ignored: the stat below reports why the folder is missing, and an existing folder
  // is no error here.
  fs::create_directories(fs::path(folder_), ec);
  struct stat info {};
  if (::stat(folder_.c_str(), &info) != 0) return Failed(error, errno, folder_);
  if (!S_ISDIR(info.st_mode)) {
    error = {TTargetFailure::NotAFolder, folder_ + " is a file, not a folder"};
    return false;
  }
  return true;
}

bool TLocalTarget::MakeFolder(const std::string& path, TTargetError& error) {
  const std::string full = Full(path);
  // Creates only the last part of the path, so parent folders must be made first.
  if (::mkdir(full.c_str(), 0755) == 0) return true;
  const int code = errno;
  struct stat info {};
  // An existing entry counts as success only when it is a folder.
  if (code == EEXIST && ::stat(full.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    error = {TTargetFailure::NotAFolder, full + " is a file, where the gallery has a folder"};
    return false;
  }
  return Failed(error, code, full);
}

bool TLocalTarget::Upload(const std::string& localFile, const std::string& path,
                          const TSentBytes& sent, TTargetError& error) {
  TDescriptor in(::open(localFile.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) return Failed(error, errno, localFile);
  const std::string full = Full(path);
  // O_TRUNC keeps an older, longer file of that name from keeping its tail.
  TDescriptor out(::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.Get() < 0) return Failed(error, errno, full);
  // 1 << 18 gives a 262,144-byte buffer.
  std::vector<char> buffer(std::size_t{1} << 18);
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(error, errno, localFile);
    if (got == 0) break;
    // write may take less than it is asked to, so this loop goes on from where it stopped. A write
    // interrupted by a signal is tried again rather than reported.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Failed(error, errno, full);
      done += put;
    }
    // Progress is reported per piece read, once the piece is written; a false answer ends the
    // copy.
    if (sent && !sent(got)) {
      error = {TTargetFailure::Stopped, "stopped"};
      return false;
    }
  }
  // The close result is checked because a share may report a delayed write error only here; errno
  // then holds its code.
  if (!out.Close()) return Failed(error, errno, full);
  return true;
}

bool TLocalTarget::Rename(const std::string& from, const std::string& to, TTargetError& error) {
  // rename replaces an existing file at the destination in one step. Any error is reported against
  // the destination.
  if (::rename(Full(from).c_str(), Full(to).c_str()) == 0) return true;
  return Failed(error, errno, Full(to));
}

bool TLocalTarget::Remove(const std::string& path, TTargetError& error) {
  // A file that is already gone counts as removed, so a second removal succeeds.
  if (::unlink(Full(path).c_str()) == 0 || errno == ENOENT) return true;
  return Failed(error, errno, Full(path));
}

bool TLocalTarget::List(std::map<std::string, std::int64_t>& files, TTargetError& error) {
  files.clear();
  std::error_code ec;
  // A folder that does not exist, or whose existence cannot be checked, lists as empty and
  // succeeds.
  if (!fs::exists(fs::path(folder_), ec)) return true;
  const fs::path root(folder_);
  // A folder linked to another is published through, so it is listed
  // through; each real folder once, whatever links lead to it.
  std::set<fs::path> seen{fs::canonical(root, ec)};
  constexpr auto kOptions = fs::directory_options::skip_permission_denied |
                            fs::directory_options::follow_directory_symlink;
  for (fs::recursive_directory_iterator it(root, kOptions, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code statError;
    // A linked folder whose real folder was already seen, or cannot be resolved, is not entered.
    // This stops link loops and double listing.
    if (it->is_symlink(statError) && it->is_directory(statError)) {
      if (!seen.insert(fs::canonical(it->path(), statError)).second || statError)
        it.disable_recursion_pending();
      continue;
    }
    // Only regular files that are not links themselves are listed.
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    const std::uintmax_t size = it->file_size(statError);
    if (statError) continue;
    // Keys are relative with forward slashes, e.g. "pics/a.jpg", mapped to the size in bytes.
    files[it->path().lexically_relative(root).generic_string()] = static_cast<std::int64_t>(size);
  }
  // An error of the walk fails the list, leaving the map as far as it got.
  if (ec) return Failed(error, ec.value(), folder_);
  return true;
}

bool FolderWithinGallery(const std::string& folder, const std::string& gallery) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Both paths are resolved through links, with parts that do not exist kept as written, so a
  // folder not yet made still compares; any failure answers false.
  const fs::path inside = fs::weakly_canonical(fs::path(gallery), ec);
  if (ec) return false;
  const fs::path target = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return false;
  // Gallery /a/b and folder /a/b/c match in every gallery part, so the result is true; for folder
  // /a the mismatch stops at b, so it is false.
  auto [end, at] = std::mismatch(inside.begin(), inside.end(), target.begin(), target.end());
  // A trailing separator is an empty last part: it does not make the path longer.
  while (end != inside.end() && end->empty()) ++end;
  return end == inside.end();
}

}  // namespace zelvora
