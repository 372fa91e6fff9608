/*
 * Implements the path functions under both rule sets: the string work on a path (name, folder,
 * extension, trailing delimiters, joining) follows the style it is given, while the file-system
 * tests call stat and mkdir on the native platform. LastNameDelimiter is the shared backward scan
 * behind FileNameOf, FilePathOf and ExtensionView. FolderOf scans only for real delimiters and
 * falls back to a Windows drive colon. ExistingFolderOf walks up through DirectoryExists until a
 * folder exists and normalizes it, and RootOf builds on it under POSIX to find the mount point by
 * comparing device numbers while climbing.
 */
#include "util/PathUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/TextUtils.h"

namespace zelvora {

namespace {

bool IsWindows(PathStyle style) { return style == PathStyle::Windows; }

// Delimiters that end a file name: under Windows the drive ":" as well.
bool IsNameDelimiter(char c, PathStyle style) {
  // Used only for splitting off a file name; FolderOf tests plain delimiters and handles the drive
  // colon in a separate fallback.
  return IsPathDelimiter(c, style) || (IsWindows(style) && c == ':');
}

// Scans from the end and returns the index of the delimiter itself, or npos when there is none;
// for "a/b/c.jpg" it returns 3.
std::size_t LastNameDelimiter(std::string_view path, PathStyle style) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsNameDelimiter(path[i - 1], style)) return i - 1;
  return std::string_view::npos;
}

// False for an empty path, so callers can tell "" from "///"; true only when every character is a
// delimiter of the style.
bool AllDelimiters(std::string_view path, PathStyle style) {
  if (path.empty()) return false;
  for (char c : path)
    if (!IsPathDelimiter(c, style)) return false;
  return true;
}

// The drive ("C:") or "\\server\share" part of a Windows path, else empty.
std::string WindowsDriveOf(std::string_view path) {
  // A colon as second character is taken as a drive without checking the letter, so "C:\photos"
  // gives "C:".
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  // Counts delimiters after the leading pair, and the second one ends the share: "\\srv\share\x"
  // gives "\\srv\share", and a path with no third delimiter is returned whole.
  if (path.size() >= 2 && IsPathDelimiter(path[0], PathStyle::Windows) &&
      IsPathDelimiter(path[1], PathStyle::Windows)) {
    // Server, then share: stop before the delimiter that follows the share.
    std::size_t i = 2;
    int delimiters = 0;
    while (i < path.size()) {
      if (IsPathDelimiter(path[i], PathStyle::Windows) && ++delimiters == 2) break;
      ++i;
    }
    return std::string(path.substr(0, i));
  }
  return std::string();
}

// A path the system calls can take: not empty and free of NUL bytes.
bool UsablePath(std::string_view path) {
  // An embedded NUL is refused because c_str() would end the path there, and a different name
  // would be stat'ed.
  return !path.empty() && path.find('\0') == std::string_view::npos;
}

// False without calling stat for an unusable path; otherwise true only when stat succeeds, with
// info filled.
bool StatPath(std::string_view path, struct stat& info) {
  if (!UsablePath(path)) return false;
  return ::stat(std::string(path).c_str(), &info) == 0;
}

// POSIX: the absolute form of path, relative ones taken from the working folder.
std::string AbsolutePosix(std::string_view path) {
  // An absolute path is returned as it is, with no ".." or link resolution.
  if (!path.empty() && path[0] == '/') return std::string(path);
  std::string cwd;
  // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles from 256 up to
  // 65536 bytes; any other error ends the tries at once.
  for (std::size_t size = 256; size <= 65536; size *= 2) {
    cwd.resize(size);
    if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
      // The buffer is larger than the folder's name; cutting at getcwd's terminating NUL leaves
      // only the name.
      cwd.resize(cwd.find('\0'));
      return JoinPath(cwd, path, PathStyle::Posix);
    }
    if (errno != ERANGE) break;
  }
  // Appended, not "/" + path: GCC 12 warns falsely (-Wrestrict) on a
  // literal put in front of a string.
  std::string absolute(1, '/');
  // Without a working folder, a relative path is placed under the root, so "a/b" becomes "/a/b".
  absolute += path;
  return absolute;
}

std::string PosixMountPointOf(std::string_view path) {
  // Starts from the nearest folder that exists, since the path itself may not exist yet; when none
  // is found, the root is the answer.
  std::string current = ExistingFolderOf(AbsolutePosix(path), PathStyle::Posix);
  if (current.empty()) return "/";
  // A resolved path, so that ".." and links do not mislead the walk up.
  if (char* resolved = ::realpath(current.c_str(), nullptr)) {
    current = resolved;
    ::free(resolved);
  }
  struct stat info {};
  // This device number is the one every folder on the way up must share.
  if (::stat(current.c_str(), &info) != 0) return "/";
  // Climbs one parent at a time and stops at the first parent that lies on another device or
  // cannot be stat'ed; the last folder still on the same device is the mount point.
  while (current != "/") {
    std::string parent = FolderOf(current, PathStyle::Posix);
    // FolderOf already gives "/" for a child of the root, so an empty parent can only come from a
    // path without a delimiter; it is taken as the root.
    if (parent.empty()) parent.assign(1, '/');
    struct stat parentInfo {};
    if (::stat(parent.c_str(), &parentInfo) != 0 || parentInfo.st_dev != info.st_dev) break;
    current = parent;
  }
  return current;
}

}  // namespace

char PathSeparator(PathStyle style) { return IsWindows(style) ? '\\' : '/'; }

// Without a delimiter the whole path is the name; a path that ends in a delimiter gives an empty
// name.
std::string FileNameOf(std::string_view path, PathStyle style) {
  const std::size_t at = LastNameDelimiter(path, style);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

// Keeps the delimiter, so FilePathOf followed by FileNameOf rebuilds the path: "a/b.jpg" gives
// "a/" and "b.jpg".
std::string FilePathOf(std::string_view path, PathStyle style) {
  const std::size_t at = LastNameDelimiter(path, style);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string FolderOf(std::string_view path, PathStyle style) {
  // Only true delimiters count here, and the delimiter itself is dropped, so "a/b/c" gives "a/b".
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1], style)) {
      // The POSIX root is a folder of its own: "/photo.jpg" lies in "/".
      if (i == 1 && !IsWindows(style)) return "/";
      // Under Windows a leading "\" gives an empty folder, since i - 1 is then 0.
      return std::string(path.substr(0, i - 1));
    }
  }
  if (IsWindows(style)) {
    const std::size_t colon = path.rfind(':');
    // colon > 0 keeps a leading ":" from yielding an empty folder; "C:photo.jpg" gives "C".
    if (colon != std::string_view::npos && colon > 0) return std::string(path.substr(0, colon));
  }
  return std::string();
}

std::string BaseNameOf(std::string_view path, PathStyle style) {
  std::string name = FileNameOf(path, style);
  // The dot is looked for in the name only, so a dot in a folder name is never taken; ".profile"
  // gives an empty base name.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string ExtensionOf(std::string_view path, PathStyle style) {
  return std::string(ExtensionView(path, style));
}

// The result is a view into path and must not outlive the string it points to.
std::string_view ExtensionView(std::string_view path, PathStyle style) {
  const std::size_t at = LastNameDelimiter(path, style);
  const std::string_view name = at == std::string_view::npos ? path : path.substr(at + 1);
  // As in BaseNameOf, only the name is searched: "a.b/c" has no extension, and "x.tar.gz" gives
  // ".gz".
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string ExcludeTrailingDelimiters(std::string_view path, PathStyle style) {
  std::size_t end = path.size();
  while (end > 0 && IsPathDelimiter(path[end - 1], style)) --end;
  return std::string(path.substr(0, end));
}

std::string IncludeTrailingBackslash(std::string_view path, PathStyle style) {
  // Always ends in exactly one separator; an empty path becomes the bare separator.
  return ExcludeTrailingDelimiters(path, style) + PathSeparator(style);
}

std::string IncludeTrailingSlash(std::string_view path, PathStyle style) {
  return ExcludeTrailingDelimiters(path, style) + '/';
}

std::string NormalizeFolder(std::string_view text, PathStyle style) {
  // Trimmed first, so a path of spaces and delimiters is judged by what remains after the spaces
  // go.
  const std::string trimmed = Trim(text);
  std::string result = ExcludeTrailingDelimiters(trimmed, style);
  if (IsWindows(style)) {
    // A bare drive or share gets its separator back: "C:\\" becomes "C:" and then "C:\", and
    // "\\srv\share\" stays "\\srv\share\".
    if (!result.empty() && result == WindowsDriveOf(result)) result += '\\';
  } else if (result.empty() && AllDelimiters(trimmed, style)) {
    result.assign(1, '/');
  }
  return result;
}

std::string ExistingFolderOf(std::string_view text, PathStyle style) {
  std::string current = Trim(text);
  // Each pass drops the last name: for "/a/b/c" where only "/a" exists, the walk tests "/a/b" and
  // then "/a", which it returns.
  while (!current.empty() && !DirectoryExists(current)) {
    std::size_t end = current.size();
    while (end > 0 && !IsPathDelimiter(current[end - 1], style)) --end;
    current.resize(end);
    // Without this, ExcludeTrailingDelimiters would turn "/" into an empty string and end the walk
    // without ever testing the root.
    if (!IsWindows(style) && AllDelimiters(current, style)) {
      current = "/";  // the root is as far up as a POSIX path goes
      continue;
    }
    current = ExcludeTrailingDelimiters(current, style);
  }
  return NormalizeFolder(current, style);
}

std::string RootOf(std::string_view path, PathStyle style) {
  if (IsWindows(style)) return WindowsDriveOf(path);
  return PosixMountPointOf(path);
}

// Leading delimiters of name and trailing ones of folder are dropped, so ("a/", "/b") gives "a/b";
// with an empty folder ("", "/b") gives just "b".
std::string JoinPath(std::string_view folder, std::string_view name, PathStyle style) {
  std::size_t skip = 0;
  while (skip < name.size() && IsPathDelimiter(name[skip], style)) ++skip;
  name.remove_prefix(skip);
  if (folder.empty()) return std::string(name);
  return ExcludeTrailingDelimiters(folder, style) + PathSeparator(style) + std::string(name);
}

bool DirectoryExists(std::string_view path) {
  std::string folder = ExcludeTrailingDelimiters(path);
  // A path of only delimiters such as "/" would be emptied by the exclusion, so it is stat'ed as
  // given.
  if (folder.empty() && AllDelimiters(path, kNativePathStyle)) folder = std::string(path);
  struct stat info {};
  return StatPath(folder, info) && S_ISDIR(info.st_mode);
}

bool FileExists(std::string_view path) {
  struct stat info {};
  // Anything stat reports that is not a folder counts, devices and pipes included.
  return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool ForceFolders(std::string_view path) {
  const std::string folder = ExcludeTrailingDelimiters(path);
  // An empty path, or one of only delimiters, has nothing to create; the answer is whether it
  // already exists as a folder.
  if (folder.empty()) return DirectoryExists(path);
  if (!UsablePath(folder)) return false;
  if (DirectoryExists(folder)) return true;
  // Outermost first: every prefix that ends before a delimiter.
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && !IsPathDelimiter(folder[i], kNativePathStyle)) continue;
    if (IsPathDelimiter(folder[i - 1], kNativePathStyle)) continue;
    const std::string prefix = folder.substr(0, i);
    if (prefix.size() <= 2 && IsWindows(kNativePathStyle)) continue;  // a drive
    // EEXIST lets a folder that already exists on the way pass; any other failure ends the walk
    // with false.
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  // Tested once more, since EEXIST is also reported when a file rather than a folder holds the
  // name.
  return DirectoryExists(folder);
}

}  // namespace zelvora
