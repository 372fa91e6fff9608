#include "util/FileUtils.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <cmath>
#include <thread>

#include "util/ContentHash.h"
#include "util/FileHandle.h"
#include "util/PathUtils.h"

extern char** environ;

namespace zelvora {

namespace {

bool UsablePath(std::string_view path) {
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A regular file opened for reading, never waiting on a pipe or a device
// that took its name; -1 for anything else. info: its status.
int OpenRegularFile(std::string_view path, struct stat& info) {
  if (!UsablePath(path)) return -1;
  const int fd = OpenRetrying(std::string(path).c_str(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Up to count bytes from offset; fewer only at the end of the file or on a
// failed read.
std::size_t ReadAt(int fd, char* buffer, std::size_t count, std::int64_t offset) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool EnsureFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.empty() || DirectoryExists(folder) || ForceFolders(folder);
}

bool SetModificationTime(const std::string& path, const std::timespec& time) {
  std::timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = time;
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Temporary files are named ".zelvora-<pid>-<n>.tmp": short, so a target
// name near the length limit still works, and easy to tell from a gallery's
// own files.
constexpr std::string_view kTemporaryPrefix = ".zelvora-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// Creates a new, empty file beside target; its descriptor, or -1.
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = FilePathOf(target) + std::string(kTemporaryPrefix) + std::to_string(::getpid()) +
                "-" + std::to_string(counter.fetch_add(1)) + std::string(kTemporarySuffix);
    const int fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Replace what a link points to, not the link itself.
std::string LinkTargetOf(const std::string& path) {
  struct stat linkInfo {};
  if (::lstat(path.c_str(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      std::string target = resolved;
      ::free(resolved);
      return target;
    }
  }
  return path;
}

// The file a write to path lands in (LinkTargetOf), and what is there now:
// one look at a plain entry, where a link takes two.
struct TWriteTarget {
  std::string Path;
  bool Exists = false;
  struct stat Info {};
};
TWriteTarget WriteTargetOf(const std::string& path) {
  TWriteTarget target;
  if (::lstat(path.c_str(), &target.Info) != 0) {
    target.Path = path;
    return target;
  }
  if (!S_ISLNK(target.Info.st_mode)) {
    target.Path = path;
    target.Exists = true;
    return target;
  }
  target.Path = LinkTargetOf(path);
  target.Exists = ::stat(target.Path.c_str(), &target.Info) == 0;
  return target;
}

void FsyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = ".";
  TFileHandle dir(OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
  if (dir.Valid()) ::fsync(dir.Get());
}

}  // namespace

std::int64_t FileSizeOf(std::string_view path) {
  if (!UsablePath(path)) return -1;
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

TDateTime FileDateOf(std::string_view path) {
  if (!UsablePath(path)) return 0.0;
  struct stat info {};
  if (::stat(std::string(path).c_str(), &info) != 0) return 0.0;
  return DateFromUnixTime(info.st_mtim.tv_sec);
}

bool SetFileDateOf(std::string_view path, TDateTime date) {
  if (!UsablePath(path) || !std::isfinite(date)) return false;
  const TDateParts parts = DecodeDateTime(date);
  const std::time_t seconds = UnixTimeFromDate(date);
  if (seconds == static_cast<std::time_t>(-1) && parts.year != 1969) return false;
  std::timespec time{};
  time.tv_sec = seconds;
  time.tv_nsec = static_cast<long>(parts.millisecond) * 1'000'000;
  return SetModificationTime(std::string(path), time);
}

std::int64_t FreeDiskSpace(std::string_view path) {
  std::string folder = ExistingFolderOf(path);
  if (folder.empty()) folder = RootOf(path);
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

bool HasRoomFor(std::string_view path, std::int64_t bytes) {
  const std::int64_t free = FreeDiskSpace(path);
  // A platform that cannot tell must not stop every write as "disk full".
  if (free < 0) return true;
  const std::int64_t existing = std::max<std::int64_t>(FileSizeOf(path), 0);
  return bytes < free + existing;
}

std::optional<std::string> ReadTextFile(std::string_view path) {
  return ReadFileBytes(path, std::numeric_limits<std::int64_t>::max());
}

std::optional<std::string> ReadFileBytes(std::string_view path, std::int64_t maxBytes) {
  if (!UsablePath(path) || maxBytes < 0) return std::nullopt;
  TFileHandle file(OpenRetrying(std::string(path).c_str(), O_RDONLY));
  if (!file.Valid()) return std::nullopt;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  if (S_ISREG(info.st_mode) && info.st_size > maxBytes) return std::nullopt;
  std::string text;
  try {
    if (S_ISREG(info.st_mode) && info.st_size > 0)
      text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (true) {
      const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      if (got == 0) break;
      // A file that grows while it is read, or a pipe, stops at the cap too.
      if (static_cast<std::int64_t>(text.size()) + got > maxBytes) return std::nullopt;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  } catch (...) {
    return std::nullopt;
  }
  return text;
}

std::string ReadFileHead(std::string_view path, std::size_t count) {
  std::string head;
  struct stat info {};
  TFileHandle file(OpenRegularFile(path, info));
  if (!file.Valid()) return head;
  head.resize(count);
  head.resize(ReadAt(file.Get(), head.data(), count, 0));
  return head;
}

bool ReadRegularFileInto(std::string_view path, std::int64_t maxBytes, std::string& bytes,
                         bool* tooLarge) {
  struct stat info {};
  TFileHandle file(OpenRegularFile(path, info));
  if (!file.Valid()) return false;
  if (info.st_size > maxBytes) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(info.st_size));
  // A file that shrank while being read holds what was read.
  bytes.resize(ReadAt(file.Get(), bytes.data(), bytes.size(), 0));
  return true;
}

std::optional<TQuickContent> ReadQuickContent(std::string_view path, std::size_t headBytes) {
  constexpr std::int64_t kPart = 64 * 1024;
  struct stat info {};
  TFileHandle file(OpenRegularFile(path, info));
  if (!file.Valid()) return std::nullopt;
  TQuickContent content;
  content.Size = info.st_size;
  content.ModifiedNs =
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  // FNV-1a: fast, and enough to tell one picture from another.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&hash](const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
  };
  const std::int64_t size = content.Size;
  mix(reinterpret_cast<const char*>(&size), sizeof size);
  char buffer[kPart];
  auto readAt = [&](std::int64_t offset, std::int64_t count) {
    const auto wanted = static_cast<std::size_t>(count);
    if (ReadAt(file.Get(), buffer, wanted, offset) != wanted) return false;
    mix(buffer, wanted);
    return true;
  };
  const std::int64_t headPart = std::min(size, kPart);
  if (!readAt(0, headPart)) return std::nullopt;
  content.Head.assign(buffer, std::min(static_cast<std::size_t>(headPart), headBytes));
  if (size > kPart) {
    const std::int64_t tailStart = std::max(kPart, size - kPart);
    if (!readAt(tailStart, size - tailStart)) return std::nullopt;
  }
  content.Hash = hash;
  return content;
}

std::optional<std::uint64_t> QuickContentHash(std::string_view path) {
  const std::optional<TQuickContent> content = ReadQuickContent(path, 0);
  if (!content) return std::nullopt;
  return content->Hash;
}

std::optional<std::string> FileContentHash(std::string_view path) {
  struct stat info {};
  TFileHandle file(OpenRegularFile(path, info));
  if (!file.Valid()) return std::nullopt;
  TContentHasher hasher;
  std::string buffer(std::size_t{1} << 20, '\0');
  std::int64_t offset = 0;
  for (;;) {
    ssize_t got;
    do {
      got = ::pread(file.Get(), buffer.data(), buffer.size(), offset);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    hasher.Add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    offset += got;
  }
  return hasher.Hex();
}

bool WriteTextFile(std::string_view path, std::string_view text) {
  if (!UsablePath(path)) return false;
  const std::string target(path);
  if (!EnsureFolderOf(target)) return false;
  TFileHandle file(OpenRetrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (!file.Valid()) return false;
  if (!WriteAll(file.Get(), text)) return false;
  return file.Close();
}

bool WriteFileAtomically(std::string_view path, std::string_view bytes, bool durable) {
  if (!UsablePath(path)) return false;
  return EnsureFolderOf(LinkTargetOf(std::string(path))) &&
         ReplaceFileAtomically(path, bytes, durable);
}

bool ReplaceFileAtomically(std::string_view path, std::string_view bytes, bool durable) {
  if (!UsablePath(path)) return false;
  const TWriteTarget existing = WriteTargetOf(std::string(path));
  const std::string& target = existing.Path;
  std::string temporary;
  TFileHandle file(CreateTemporaryBeside(target, temporary));
  if (!file.Valid()) return false;

  if (existing.Exists && S_ISREG(existing.Info.st_mode))
    ::fchmod(file.Get(), existing.Info.st_mode & 07777);

  const bool written = WriteAll(file.Get(), bytes) && (!durable || ::fsync(file.Get()) == 0) &&
                       file.Close();
  if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (durable) FsyncFolderOf(target);
  return true;
}

bool IsTemporaryFileName(std::string_view name) {
  return name.starts_with(kTemporaryPrefix) && name.ends_with(kTemporarySuffix);
}

std::string CreateTemporaryFileBeside(std::string_view target) {
  if (!UsablePath(target)) return {};
  std::string temporary;
  TFileHandle file(CreateTemporaryBeside(LinkTargetOf(std::string(target)), temporary));
  if (!file.Valid()) return {};
  if (!file.Close()) {
    ::unlink(temporary.c_str());
    return {};
  }
  return temporary;
}

bool CommitTemporaryFile(const std::string& temporary, std::string_view target) {
  const std::string finalPath = LinkTargetOf(std::string(target));
  TFileHandle file(OpenRetrying(temporary.c_str(), O_RDONLY));
  const bool flushed = file.Valid() && ::fsync(file.Get()) == 0 && file.Close();
  if (!flushed || ::rename(temporary.c_str(), finalPath.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  FsyncFolderOf(finalPath);
  return true;
}

bool IsLeftTemporaryFileName(std::string_view name, bool folderHeld) {
  if (!IsTemporaryFileName(name)) return false;
  // ".zelvora-<pid>-<n>.tmp": the writer's process id comes first.
  std::string_view rest = name.substr(kTemporaryPrefix.size());
  long long pid = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
    pid = pid * 10 + (rest[digits++] - '0');
  if (digits == 0 || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
  if (pid == ::getpid()) return false;
  if (folderHeld) return true;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

namespace {

// Copies from in to out inside the kernel, from both files' offsets on,
// until the kernel has nothing more to give. False only for a real failure
// (a full disk, an I/O error); a kernel or file system that cannot copy
// this way leaves the rest to the caller.
bool CopyInKernel(int in, int out) {
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  for (;;) {
    const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
    if (copied > 0) continue;
    if (copied == 0) return true;
    switch (errno) {
      case EINTR:
        continue;
      case ENOSYS:
      case EXDEV:
      case EINVAL:
      case EOPNOTSUPP:
      case EBADF:
      case EPERM:
        return true;
      default:
        return false;
    }
  }
}

}  // namespace

bool CopyOpenFile(int in, int out) {
  bool ok = CopyInKernel(in, out);
  // What the kernel did not copy (a file system or kernel without the call,
  // a file that reports no size) goes through a buffer of ours, from where
  // the kernel stopped.
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    ok = WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  return ok;
}

bool CopyFileWithDate(std::string_view source, std::string_view target) {
  if (!UsablePath(source) || !UsablePath(target)) return false;
  const std::string from(source);
  TFileHandle in(OpenRetrying(from.c_str(), O_RDONLY));
  if (!in.Valid()) return false;
  struct stat sourceInfo {};
  if (::fstat(in.Get(), &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) return false;

  // Copying a file onto itself would truncate it before reading it.
  const TWriteTarget existing = WriteTargetOf(std::string(target));
  const std::string& to = existing.Path;
  if (existing.Exists) {
    if (existing.Info.st_dev == sourceInfo.st_dev && existing.Info.st_ino == sourceInfo.st_ino)
      return true;
    if (S_ISDIR(existing.Info.st_mode)) return false;
  }

  std::string temporary;
  TFileHandle out(CreateTemporaryBeside(to, temporary));
  if (!out.Valid()) return false;
  bool ok = CopyOpenFile(in.Get(), out.Get());
  ok = out.Close() && ok;
  // A half-written copy must not pass for the picture, nor replace one.
  if (!ok || !SetModificationTime(temporary, sourceInfo.st_mtim) ||
      ::rename(temporary.c_str(), to.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool OpenDocument(std::string_view pathOrAddress) {
  if (!UsablePath(pathOrAddress)) return false;
  std::string argument(pathOrAddress);
  if (argument[0] == '-') argument = "./" + argument;  // never read as an option

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Its own session, so closing our terminal does not take the browser along.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  char program[] = "xdg-open";
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return false;
  // Reap the child in the background so it leaves no zombie behind.
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Without a thread the child stays a zombie until we exit; it still ran.
  }
  return true;
}

}  // namespace zelvora
