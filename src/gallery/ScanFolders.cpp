#include "gallery/ScanFolders.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <vector>

#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

struct TFolderName {
  std::string Name;
  bool Regular = false;  // the listing shows a regular file (no link)
};

// Names are read first and the folder closed before anything is reported,
// so that a deep tree does not hold one open folder per level.
std::vector<TFolderName> ReadFolderNames(const std::string& folder, bool& tooLong) {
  std::vector<TFolderName> names;
  DIR* dir = ::opendir(folder.c_str());
  tooLong = dir == nullptr && errno == ENAMETOOLONG;
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // "." and ".." (and any name made only of dots, trimmed).
    const std::string_view trimmed = TrimView(name);
    if (!trimmed.empty() && ContainsOnly(".", trimmed)) continue;
    names.push_back({std::string(name), entry->d_type == DT_REG});
  }
  ::closedir(dir);
  return names;
}

int AttributesOf(const std::string& name, mode_t mode, bool isLink) {
  int attributes = 0;
  if (S_ISDIR(mode))
    attributes |= kFileAttrDirectory;
  else if (S_ISREG(mode))
    attributes |= kFileAttrArchive;
  else
    attributes |= kFileAttrSysFile;
  if ((mode & S_IWUSR) == 0) attributes |= kFileAttrReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= kFileAttrHidden;
  if (isLink) attributes |= kFileAttrSymLink;
  return attributes;
}

}  // namespace

bool TScanFolders::Execute() {
  stopped_ = false;
  entered_.clear();
  std::string folder = ExcludeTrailingDelimiters(StartFolder);
  if (folder.empty() && !StartFolder.empty() && DirectoryExists(StartFolder))
    folder = std::string(1, PathSeparator());  // the root itself
  if (!DirectoryExists(folder)) return false;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  try {
    entered_.insert({info.st_dev, info.st_ino});
    Scan(folder);
  } catch (...) {
    stopped_ = true;
    return false;
  }
  return true;
}

void TScanFolders::Scan(const std::string& folder) {
  bool tooLong = false;
  const std::vector<TFolderName> names = ReadFolderNames(folder, tooLong);
  if (tooLong && OnPathTooLong) OnPathTooLong(folder);
  for (const auto& [name, regular] : names) {
    if (stopped_) return;
    const std::string fullName = JoinPath(folder, name);
    if (regular && !FileDetails) {
      if (OnFileFound) OnFileFound(fullName, AttributesOf(name, S_IFREG | S_IWUSR, false), 0.0, -1);
      continue;
    }
    struct stat linkInfo {};
    if (::lstat(fullName.c_str(), &linkInfo) != 0) {
      if (errno == ENAMETOOLONG && OnPathTooLong) OnPathTooLong(fullName);
      continue;  // gone meanwhile
    }
    const bool isLink = S_ISLNK(linkInfo.st_mode);
    struct stat info = linkInfo;
    // A dangling link is reported as what it is: a link, no folder.
    if (isLink && ::stat(fullName.c_str(), &info) != 0) info = linkInfo;
    const bool isFolder = S_ISDIR(info.st_mode);

    if (OnFileFound) {
      TDateTime time = DateFromUnixTime(info.st_mtim.tv_sec);
      if (time == 0.0) time = FileDateOf(fullName);
      const std::int64_t size = isFolder ? 0 : static_cast<std::int64_t>(info.st_size);
      OnFileFound(fullName, AttributesOf(name, info.st_mode, isLink), time, size);
    }

    if (!ScanSubfolders || !isFolder || stopped_) continue;
    const TFolderId id{info.st_dev, info.st_ino};
    // No folder is entered twice: a link back up cannot loop, and a folder
    // reached both directly and through a link gives its pictures once.
    if (!entered_.insert(id).second) continue;
    if (LeaveOutFolder && LeaveOutFolder(fullName)) continue;
    Scan(fullName);
  }
}

}  // namespace zelvora
