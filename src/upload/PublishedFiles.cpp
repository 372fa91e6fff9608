/*
 * Gathers the gallery's files for a publish and orders them so that pages come after what they
 * show: first pictures and other files, then pages deepest first, then the start page.
 * SendingPhaseOf turns that order into phase numbers that rise along the sorted list. A temporary
 * upload name wraps a file's name in a fixed prefix and suffix within its own folder, and
 * FinalUploadName undoes this.
 */
#include "upload/PublishedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include "publish/GalleryCheck.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

namespace fs = std::filesystem;

// Case is ignored: "A.HTM" is a page.
bool IsPageName(std::string_view path) {
  const std::string lower = LowerCase(path);
  return lower.ends_with(".html") || lower.ends_with(".htm");
}

// 0: pictures and the rest, 1: pages, 2: the start page.
int GroupOf(const std::string& path) {
  // Only the top-level start page; "sub/index.html" is an ordinary page.
  if (path == "index.html") return 2;
  return IsPageName(path) ? 1 : 0;
}

int DepthOf(const std::string& path) {
  return static_cast<int>(std::count(path.begin(), path.end(), '/'));
}

// True when root's parts begin path, so root itself counts as inside.
bool IsInside(const fs::path& path, const fs::path& root) {
  const auto [end, at] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return end == root.end();
}

}  // namespace

int SendingPhaseOf(const std::string& path) {
  const int group = GroupOf(path);
  if (group == 0) return 0;
  if (group == 2) return 1'000'000;
  // Deeper pages get lower numbers and go first: "a/b/p.html" is 999,997, "p.html" 999,999,
  // "index.html" 1,000,000, a picture 0.
  return 1'000'000 - 1 - DepthOf(path);
}

bool IsWorkingFileName(std::string_view name) {
  return IsSideFileName(name) || LowerCase(name).ends_with(".tmp");
}

std::vector<TUploadFile> FilesToPublish(const std::string& folder,
                                        std::vector<std::string>& leftOut, bool& ok) {
  std::vector<TUploadFile> files;
  std::error_code ec;
  // The folder is resolved through links so that the targets of links can be compared with it.
  const fs::path root = fs::canonical(fs::path(folder), ec);
  ok = !ec && fs::is_directory(root, ec);
  if (!ok) return files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string relative = it->path().lexically_relative(root).generic_string();
    std::error_code entryError;
    // A link is kept only if it resolves to a regular file inside the gallery. Other links are
    // never sent, and they are noted in leftOut unless they are working files.
    if (it->is_symlink(entryError)) {
      const fs::path target = fs::canonical(it->path(), entryError);
      if (entryError || !IsInside(target, root) || !fs::is_regular_file(target, entryError)) {
        if (!IsWorkingFileName(name)) leftOut.push_back(relative);
        continue;
      }
    } else if (it->is_directory(entryError)) {
      continue;
    } else if (!it->is_regular_file(entryError)) {
      continue;
    }
    if (IsWorkingFileName(name)) continue;
    struct stat info {};
    // stat follows a link, so a linked file gets its target's size and time; an entry that
    // vanished is skipped. Times are in nanoseconds: 2 s and 5 ns give 2,000,000,005.
    if (::stat(it->path().c_str(), &info) != 0) continue;
    files.push_back({relative, it->path().string(), static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                         info.st_mtim.tv_nsec});
  }
  // An error of the walk returns no files, with ok false.
  if (ec) {
    ok = false;
    return {};
  }
  std::sort(files.begin(), files.end(), [](const TUploadFile& a, const TUploadFile& b) {
    return std::make_tuple(GroupOf(a.Path), -DepthOf(a.Path), std::string_view(a.Path)) <
           std::make_tuple(GroupOf(b.Path), -DepthOf(b.Path), std::string_view(b.Path));
  });
  std::sort(leftOut.begin(), leftOut.end());
  return files;
}

namespace {

constexpr std::string_view kUploadStart = ".zelvora-upload-";
constexpr std::string_view kUploadEnd = ".tmp";

}  // namespace

std::string TemporaryUploadName(const std::string& path) {
  // Only the name part is wrapped, and the folder stays: "pics/a.jpg" becomes
  // "pics/.zelvora-upload-a.jpg.tmp".
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + std::string(kUploadStart) + path.substr(nameStart) +
         std::string(kUploadEnd);
}

std::optional<std::string> FinalUploadName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(nameStart);
  // A name shorter than the prefix and suffix together cannot carry both.
  // "pics/.zelvora-upload-a.jpg.tmp" gives back "pics/a.jpg".
  if (name.size() < kUploadStart.size() + kUploadEnd.size() || !name.starts_with(kUploadStart) ||
      !name.ends_with(kUploadEnd))
    return std::nullopt;
  return path.substr(0, nameStart) +
         std::string(name.substr(kUploadStart.size(),
                                 name.size() - kUploadStart.size() - kUploadEnd.size()));
}

bool IsTemporaryUploadName(const std::string& path) { return FinalUploadName(path).has_value(); }

}  // namespace zelvora
