#include "cli/GalleryFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "gallery/GalleryFileNames.h"
#include "gallery/ListFiles.h"
#include "generation/GenerationRun.h"
#include "generation/RunHost.h"
#include "html/HtmlHelpers.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora::cli {

namespace fs = std::filesystem;

namespace {

// A gallery subfolder from its URL path, as the run makes it; nothing when
// the path would lead out of the gallery.
std::optional<std::string> GalleryFolder(const std::string& outputFolder,
                                         const std::string& urlPath) {
  std::string relative = urlPath;
  for (char& c : relative)
    if (c == '/') c = PathSeparator();
  relative = ExcludeTrailingDelimiters(relative);
  if (relative.empty()) return IncludeTrailingBackslash(outputFolder);
  if (IsPathDelimiter(relative.front())) return std::nullopt;
  for (const fs::path& part : fs::path(relative))
    if (part == "..") return std::nullopt;
  return IncludeTrailingBackslash(JoinPath(outputFolder, relative));
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return IsPathDelimiter(c); });
}

// Planning asks nothing and shows nothing: a host with nothing to tell.
class TPlanningHost : public IRunHost {
 public:
  void SetProgress(TProgressBar, int, int) override {}
  void ProcessEvents(bool) override {}
  void SetRunState(TRunState) override {}
  void ShowMessage(TRunMessage, const std::string&, const std::string&) override {}
  TOverwriteReply AskOverwrite(const std::string&, const std::string&,
                               const std::string&) override {
    return TOverwriteReply::No;
  }
};

// What a run of list with options writes, every name each file may take.
std::vector<std::string> PlanGallery(TImageGalleryList& list, const TGallerySet& options,
                                     bool countMissing) {
  TPlanningHost host;
  TRealFileSystem fileSystem;
  TGenerationRun planner(host, fileSystem);
  return planner.PlannedFiles(list, options, ParamsForOptions(options), countMissing);
}

// Modern row thumbnails lie in one folder per height ("h180/"). A picture
// lower than a row gets one at its own height, known only once it is
// decoded: beside a planned row thumbnail, every height folder there is
// looked in for the same name.
class TRowThumbFolders {
 public:
  std::vector<std::string> SameNameBeside(const std::string& path) {
    const std::string folder = ExcludeTrailingDelimiters(FilePathOf(path));
    if (!IsHeightFolder(FileNameOf(folder))) return {};
    const std::string parent = FilePathOf(folder);
    auto known = heightsBelow_.find(parent);
    if (known == heightsBelow_.end()) {
      std::vector<std::string> heights;
      std::error_code ec;
      for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec))
        if (entry.is_directory(ec) && IsHeightFolder(entry.path().filename().string()))
          heights.push_back(entry.path().string());
      known = heightsBelow_.emplace(parent, std::move(heights)).first;
    }
    std::vector<std::string> paths;
    for (const std::string& height : known->second)
      paths.push_back(JoinPath(height, FileNameOf(path)));
    return paths;
  }

 private:
  static bool IsHeightFolder(const std::string& name) {
    return name.size() > 1 && name[0] == 'h' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  std::map<std::string, std::vector<std::string>> heightsBelow_;
};

// The list an ".igl" text names, every picture in it whether its file is
// still there or not; empty when the text is no list.
void ReadOldList(const std::string& text, TImageGalleryList& list) {
  const TListContents contents = ReadListText(text, TListForm::Igl);
  if (!contents.Known) return;
  for (const TListEntry& entry : contents.Entries) {
    if (entry.Separator) {
      list.InsertSeparator(list.Count());
    } else {
      list.AddListedFile(entry.Path);
    }
  }
}

using TFileId = std::pair<dev_t, ino_t>;

std::optional<TFileId> FileIdOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return TFileId{info.st_dev, info.st_ino};
}

void AddIfPresent(std::set<std::string>& files, const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!ec && (fs::is_regular_file(status) || fs::is_symlink(status)))
    files.insert(GalleryPathKey(path));
}

}  // namespace

std::string GalleryPathKey(std::string_view path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) absolute = fs::path(path);
  return absolute.lexically_normal().string();
}

TPreviousGallery ReadPreviousGallery(const std::string& outputFolder) {
  TPreviousGallery previous;
  previous.Folder = outputFolder;
  // A regular file only: whatever else took its name is no list.
  if (std::string text; ReadRegularFileInto(JoinPath(outputFolder, kListFileName),
                                            std::numeric_limits<std::int64_t>::max(), text))
    previous.ListText = std::move(text);
  // The defaults when the options file has gone.
  if (previous.ListText) previous.Options.LoadFromFile(JoinPath(outputFolder, kOptionsFileName));
  return previous;
}

std::set<std::string> PreviousGalleryFiles(const std::string& outputFolder) {
  return PreviousGalleryFiles(ReadPreviousGallery(outputFolder));
}

std::set<std::string> PreviousGalleryFiles(const TPreviousGallery& previous) {
  std::set<std::string> files;
  if (!previous.ListText) return files;
  TGallerySet old = previous.Options;
  old.OutputFolder = IncludeTrailingBackslash(previous.Folder);
  const std::string folder = old.OutputFolder;
  TImageGalleryList list;
  list.TakesVideos = old.Video_Include;
  ReadOldList(*previous.ListText, list);
  if (list.ImageCount() == 0) return files;

  // Named as the run names them, every name a file may take, and kept
  // where such a file is there.
  TRowThumbFolders rowFolders;
  for (const std::string& path : PlanGallery(list, old, true)) {
    if (!path.starts_with(folder) || FileNameOf(path) == kListFileName ||
        FileNameOf(path) == kOptionsFileName)
      continue;
    AddIfPresent(files, path);
    for (const std::string& other : rowFolders.SameNameBeside(path)) AddIfPresent(files, other);
  }
  // A copy that is its own picture (a gallery written into the picture
  // folder without an image folder) is the picture: never a gallery file.
  std::set<TFileId> pictures;
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsImage(i))
      if (const std::optional<TFileId> id = FileIdOf(list.Items(i)->FileName)) pictures.insert(*id);
  std::erase_if(files, [&](const std::string& path) {
    const std::optional<TFileId> id = FileIdOf(path);
    return id && pictures.count(*id);
  });
  // The run copied the background picture into the thumbnail folder and
  // wrote where into the options file.
  const std::optional<std::string> thumbFolder = GalleryFolder(folder, old.Thumb_URLPath);
  if (!old.HTMLPage_Background.empty() && thumbFolder) {
    const std::string name = FileNameOf(old.HTMLPage_Background);
    if (IsPlainFileName(name) && SameText(old.HTMLPage_Background, old.Thumb_URLPath + name))
      AddIfPresent(files, *thumbFolder + name);
  }
  return files;
}

std::set<std::string> FinishedGalleryFiles(const TImageGalleryList& list,
                                           const TGallerySet& options) {
  std::set<std::string> files;
  const std::string folder = IncludeTrailingBackslash(options.OutputFolder);
  // Every name the run's files may take, planned on a list of the same
  // entries (the shown list keeps the names the run gave). A file the run
  // found as it would write it was not written again, and is still its.
  TImageGalleryList entries;
  entries.TakesVideos = true;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.IsSeparator(i)) entries.InsertSeparator(entries.Count());
    if (list.IsImage(i)) entries.AddListedFile(list.Items(i)->FileName);
  }
  TRowThumbFolders rowFolders;
  for (const std::string& path : PlanGallery(entries, options, false)) {
    files.insert(GalleryPathKey(path));
    for (const std::string& other : rowFolders.SameNameBeside(path))
      files.insert(GalleryPathKey(other));
  }
  for (const char* name : {kStartPageFileName, kPageIndexFileName, kListFileName, kOptionsFileName})
    files.insert(GalleryPathKey(folder + name));
  const int pages = list.PageCount(ThumbsPerPage(options));
  for (int page = 1; page <= pages; ++page)
    files.insert(GalleryPathKey(folder + PageFileName(page)));
  for (int i = 0; i < list.Count(); ++i) {
    const TImageGalleryItem* item = list.Items(i);
    if (!item->IsImage() || item->Number <= 0) continue;
    files.insert(GalleryPathKey(folder + ImagePageFileName(item->Number)));
    if (item->ThumbFileSize <= 0) continue;  // no thumbnail, no copy
    if (!options.ThumbFolder.empty() && IsPlainFileName(item->ThumbName))
      files.insert(GalleryPathKey(options.ThumbFolder + item->ThumbName));
    if (!options.ImageFolder.empty() && IsPlainFileName(item->ImageName))
      files.insert(GalleryPathKey(options.ImageFolder + item->ImageName));
  }
  if (!options.HTMLPage_Background.empty()) {
    std::string relative = options.HTMLPage_Background;
    for (char& c : relative)
      if (c == '/') c = PathSeparator();
    files.insert(GalleryPathKey(folder + relative));
  }
  return files;
}

std::vector<std::string> StaleGalleryFiles(const std::set<std::string>& previous,
                                           const std::set<std::string>& current,
                                           const TImageGalleryList& list) {
  std::set<TFileId> pictures;
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsImage(i))
      if (const std::optional<TFileId> id = FileIdOf(list.Items(i)->FileName)) pictures.insert(*id);
  std::vector<std::string> stale;
  for (const std::string& path : previous) {
    if (current.count(path)) continue;
    const std::optional<TFileId> id = FileIdOf(path);
    if (id && pictures.count(*id)) continue;
    stale.push_back(path);
  }
  return stale;
}

std::vector<std::string> CopiesOfListedPictures(const std::vector<std::string>& files,
                                                const TPreviousGallery& previous) {
  std::vector<std::string> copies;
  if (!previous.ListText || files.empty()) return copies;
  const TListContents contents = ReadListText(*previous.ListText, TListForm::Igl);
  // Pictures by size: only a file of a picture's size is read whole.
  std::multimap<std::int64_t, std::string> pictures;
  for (const TListEntry& entry : contents.Entries) {
    struct stat info {};
    if (!entry.Separator && ::lstat(entry.Path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      pictures.emplace(info.st_size, entry.Path);
  }
  std::map<std::string, std::optional<std::string>> pictureHashes;
  for (const std::string& path : files) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const auto [first, last] = pictures.equal_range(info.st_size);
    if (first == last) continue;
    const std::optional<std::string> hash = FileContentHash(path);
    if (!hash) continue;
    for (auto it = first; it != last; ++it) {
      auto known = pictureHashes.find(it->second);
      if (known == pictureHashes.end())
        known = pictureHashes.emplace(it->second, FileContentHash(it->second)).first;
      if (known->second == hash) {
        copies.push_back(path);
        break;
      }
    }
  }
  return copies;
}

bool TRecordingFileSystem::WriteFile(const std::string& path, std::string_view bytes) {
  const bool ok = TRealFileSystem::WriteFile(path, bytes);
  if (ok) Note(path);
  return ok;
}

bool TRecordingFileSystem::CopyFile(const std::string& source, const std::string& target) {
  const bool ok = TRealFileSystem::CopyFile(source, target);
  if (ok) Note(target);
  return ok;
}

std::set<std::string> TRecordingFileSystem::Written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<std::string> keys;
  for (const std::string& path : written_) keys.insert(GalleryPathKey(path));
  return keys;
}

void TRecordingFileSystem::Note(const std::string& path) {
  // Only kept: the keys are needed once, and only after a gallery made
  // without an index.
  if (!noting_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  written_.push_back(path);
}

}  // namespace zelvora::cli
