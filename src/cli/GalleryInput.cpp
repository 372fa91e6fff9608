/*
 * Turns the command line into the option set, the image list and the run's parameters, built in
 * the order the wizard builds them. PrepareGalleryInput loads the defaults, the start-up files and
 * an options file, then lays the --set lines over them through ApplyOptionLines, which rebuilds
 * the set from text so that every value goes through the same reader an options file does. Folders
 * become absolute, lexically normal paths, and the data folders are searched beside the executable
 * first, then in the installed share layout. A failure stops with its reason in error, while
 * things the user should only read are added to notes.
 */
#include "cli/GalleryInput.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "cli/OptionKeys.h"
#include "gallery/AddFolderImages.h"
#include "gallery/FirstRunOptions.h"
#include "gallery/GalleryTargets.h"
#include "gallery/ListFiles.h"
#include "html/ModernPages.h"
#include "imaging/ImageKind.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora::cli {

namespace fs = std::filesystem;

namespace {

// When the path cannot be made absolute it is returned as given, without normalising. With /home/u
// as the working folder, "a/../b" becomes "/home/u/b".
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(fs::path(path), ec);
  if (ec) return path;
  return absolute.lexically_normal().string();
}

// The text before the first '='. A line with no '=' is all key.
std::string KeyOf(const std::string& line) { return line.substr(0, line.find('=')); }

// A data folder beside the executable, else in the installed layout's
// ../share/zelvora/; empty when neither exists.
std::string FindDataFolder(const std::string& programFolder, const std::string& name) {
  // programFolder already ends in a separator, so plain joining makes the path. For /opt/z/bin/
  // this tries /opt/z/bin/Templates, then /opt/z/bin/../share/zelvora/Templates, which
  // AbsolutePath normalises to /opt/z/share/zelvora/Templates.
  for (const std::string& relative : {name, "../share/zelvora/" + name}) {
    std::string candidate = AbsolutePath(programFolder + relative);
    if (DirectoryExists(candidate)) return IncludeTrailingBackslash(candidate);
  }
  return {};
}

}  // namespace

std::string ProgramFolder(const char* argv0) {
  std::error_code ec;
  // /proc/self/exe names the executable even when it was started through PATH or a link. If it
  // cannot be read, argv0 made absolute against the working folder is used instead.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) exe = fs::absolute(fs::path(argv0 ? argv0 : ""), ec);
  return IncludeTrailingBackslash(exe.parent_path().string());
}

std::string FindTemplatesFolder(const std::string& programFolder) {
  return FindDataFolder(programFolder, "Templates");
}

std::string FindPageStyleFolder(const std::string& programFolder) {
  return FindDataFolder(programFolder, std::string(kPageStyleDataFolder));
}

bool ApplyOptionLines(TGallerySet& options, const std::vector<std::string>& lines,
                      std::string& error) {
  // With no --set lines the set is left exactly as it is.
  if (lines.empty()) return true;
  TStringList current;
  // The current values are written out as text so they can be read back after the --set lines.
  if (!options.SaveToStrings(current)) {
    error = "the options cannot be read back";
    return false;
  }
  // The first line of a key wins when an options file is read: the last
  // --set of a key goes first, then the current values.
  TStringList combined;
  TStringList setKeys;
  // Lines are walked from the last to the first. Given --set A=1 --set A=2, combined holds "A=2",
  // "A=1", then the current "A=..." line, so A reads as 2. Every line is checked before the set is
  // touched, so an unknown key or a bad value leaves the options unchanged.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string key = KeyOf(*it);
    const TOptionKeyInfo* info = FindOptionKey(key);
    if (!info) {
      error = "unknown option key \"" + key + "\" (zelvora-make --list-keys lists them)";
      return false;
    }
    const std::string value = it->substr(key.size() + 1);
    if (std::optional<std::string> expected = CheckOptionValue(*info, value)) {
      error = "--set " + *it + ": " + std::string(info->Key) + " takes " + *expected +
              ", not \"" + value + "\"";
      return false;
    }
    setKeys.push_back(key);
    combined.push_back(*it);
  }
  // The current values come after the --set lines, so they count only for keys that no --set
  // named.
  combined.insert(combined.end(), current.begin(), current.end());

  // The file form drops the Default mark of a colour; colours not named
  // keep theirs.
  const TGallerySet before = options;
  std::string folder = options.OptionsFolder;
  // On a malformed escape the whole set goes back to before, so a failed --set leaves no partial
  // change.
  if (!options.LoadFromStrings(combined, folder)) {
    options = before;
    error = "malformed \"%\" escape in an option value";
    return false;
  }
  // The folders and the subfolder flag are put back as they were before the read, whatever the
  // combined lines held for them.
  options.OptionsFolder = before.OptionsFolder;
  options.SourceFolder = before.SourceFolder;
  options.IncludeSubfolders = before.IncludeSubfolders;
  options.OutputFolder = before.OutputFolder;
  struct {
    const char* key;
    TColor TGallerySet::*field;
  } colours[] = {
      {"HTMLPage_BGColor", &TGallerySet::HTMLPage_BGColor},
      {"HTMLPage_TextColor", &TGallerySet::HTMLPage_TextColor},
      {"HTMLPage_LinkColor", &TGallerySet::HTMLPage_LinkColor},
      {"HTMLPage_VisitedLinkColor", &TGallerySet::HTMLPage_VisitedLinkColor},
      {"HTMLPage_ActiveLinkColor", &TGallerySet::HTMLPage_ActiveLinkColor},
      {"HTMLPage_DisabledLinkColor", &TGallerySet::HTMLPage_DisabledLinkColor},
  };
  // A colour that no --set named takes its value from before, Default mark included. A colour that
  // was named keeps what the read gave it.
  for (const auto& colour : colours)
    if (IndexOfText(colour.key, setKeys, false) < 0)
      options.*colour.field = before.*colour.field;
  return true;
}

// Absolute, but without the trailing separator; PrepareGalleryInput adds that.
std::string OutputFolderOf(const TCommandLine& line) { return AbsolutePath(line.OutputFolder); }

bool PrepareGalleryInput(const TCommandLine& line, const std::string& programFolder,
                         TGallerySet& options, TImageGalleryList& list, TGenerationParams& params,
                         std::vector<std::string>& notes, std::string& error) {
  // Options, in the wizard's order: defaults, start-up files, the chosen file.
  options.Reset();
  const std::string templates = FindTemplatesFolder(programFolder);
  // Without a Templates folder no start-up files are read, and the first-run controls apply to the
  // reset defaults alone.
  if (!templates.empty()) LoadStartupOptions(options, templates);
  // What the wizard's controls put over them on a first run.
  ApplyFirstRunControls(options);
  if (!line.OptionsFile.empty()) {
    // Checking existence first lets a missing file and a malformed one give different messages.
    if (!FileExists(line.OptionsFile)) {
      error = "cannot read the options file " + line.OptionsFile;
      return false;
    }
    if (!options.LoadFromFile(AbsolutePath(line.OptionsFile))) {
      error = "cannot read the options file " + line.OptionsFile +
              " (malformed \"%\" escape)";
      return false;
    }
    // Read as the wizard reads it; what it could not take as written is
    // said, not refused.
    if (std::optional<std::string> text = ReadTextFile(line.OptionsFile)) {
      for (std::string& note :
           CheckOptionsFileLines(line.OptionsFile, SplitLines(*text), options))
        notes.push_back(std::move(note));
    }
  }
  // The --set lines come after the options file, so they override it.
  if (!ApplyOptionLines(options, line.SetLines, error)) return false;
  // Told now, not when the first file is about to be written.
  if (const std::string key = URLPathLeavingGallery(options); !key.empty()) {
    error = key + "=" +
            (key == "Thumb_URLPath" ? options.Thumb_URLPath : options.Image_URLPath) +
            " leads out of the output folder: the gallery's folders lie inside it";
    return false;
  }

  // Output folder, held with a trailing separator.
  const std::string output = OutputFolderOf(line);
  // An existing file at the output path is refused. A folder that does not exist yet is accepted.
  if (FileExists(output)) {
    error = "the output folder " + line.OutputFolder + " is a file";
    return false;
  }
  options.OutputFolder = IncludeTrailingBackslash(output);

  // What leaving step 4 does: no mask without renaming, no reduced copies
  // of pictures that keep their location.
  if (!options.RenameImages) options.RenameImageMask.clear();
  if (options.KeepLocationOfImages) options.Image_ResizeSrcImages = false;

  // The list.
  list.Clear();
  // Set before either the list file or the folder scan fills the list.
  list.TakesVideos = options.Video_Include;
  if (!line.ListFile.empty()) {
    std::optional<std::string> text = ReadTextFile(line.ListFile);
    if (!text) {
      error = "cannot read the list file " + line.ListFile;
      return false;
    }
    // Only an ".igl" extension, in any letter case, loads as an index. Any other name is read as
    // raw text.
    const TListForm form =
        SameText(ExtensionOf(line.ListFile), ".igl") ? TListForm::Igl : TListForm::RawText;
    std::string message = LoadFromText(list, *text, form);
    std::string shown;
    // The loader's message lines are trimmed and joined with "; ", and blank lines are dropped.
    for (const std::string& part : SplitLines(message)) {
      std::string trimmed = Trim(part);
      if (trimmed.empty()) continue;
      if (!shown.empty()) shown += "; ";
      shown += trimmed;
    }
    // The run fails only when the whole message is exactly the unknown-format text or the error
    // title. Any other message, such as one about missing files, becomes a note and the list is
    // kept.
    if (shown == Trim(InterfaceText(TextId::UnknownFileFormat)) ||
        shown == Trim(InterfaceText(TextId::ErrorTitle))) {
      error = line.ListFile + ": " + shown;
      return false;
    }
    if (!shown.empty()) notes.push_back(line.ListFile + ": " + shown);
  } else {
    if (!DirectoryExists(line.Folder)) {
      error = "no such folder " + line.Folder;
      return false;
    }
    const std::string folder = AbsolutePath(line.Folder);
    // Albums are the subfolders: they come in without being asked for.
    const bool subfolders = line.Subfolders || options.Albums == TAlbums::Folders;
    options.SourceFolder = folder;
    options.IncludeSubfolders = subfolders;
    std::vector<std::string> skipped;
    TAddFolderHooks hooks;
    hooks.FolderLeftOut = [&skipped](const std::string& subfolder) { skipped.push_back(subfolder); };
    std::vector<std::string> tooLong;
    hooks.PathTooLong = [&tooLong](const std::string& path) { tooLong.push_back(path); };
    if (!AddFolderImages(list, folder, subfolders, hooks, &options)) {
      error = "cannot read the folder " + line.Folder;
      return false;
    }
    // Each path that is too long gets its own note, giving its length in bytes.
    for (const std::string& path : tooLong)
      notes.push_back("the folder scan leaves out a path longer than the system can open (" +
                      std::to_string(path.size()) + " bytes): " + path);
    if (!skipped.empty()) {
      // Sorting makes the note list the folders in path order, whatever order the scan found them
      // in. Two folders a and b give "the folder scan leaves out 2 folders, ...: a, b".
      std::sort(skipped.begin(), skipped.end());
      const std::size_t n = skipped.size();
      std::string note = "the folder scan leaves out " + std::to_string(n) +
                         (n == 1 ? " folder, as it holds a gallery or is the output folder: "
                                 : " folders, as they hold a gallery or are the output folder: ");
      for (std::size_t i = 0; i < n; ++i) note += (i ? ", " : "") + skipped[i];
      notes.push_back(note);
    }
  }

  // The run's parameters as the wizard's step 4 boxes would be.
  params = ParamsForOptions(options);
  // This stays empty when neither data place holds the page style.
  params.PageStyleFolder = FindPageStyleFolder(programFolder);
  // A --background picture must exist, and it takes precedence over the options file's background.
  if (!line.BackgroundFile.empty()) {
    if (!FileExists(line.BackgroundFile)) {
      error = "no such background picture " + line.BackgroundFile;
      return false;
    }
    params.BackgroundImagePath = AbsolutePath(line.BackgroundFile);
    params.UseBackgroundImage = true;
  } else if (!line.OptionsFile.empty() && !options.HTMLPage_Background.empty()) {
    // As when the wizard shows a loaded option set: the background picture
    // is found beside the options file.
    std::string relative = options.HTMLPage_Background;
    // The option holds '/' separators; these are turned into the platform's separator before
    // joining to OptionsFolder. If that picture is missing, the background is silently left off.
    for (char& c : relative)
      if (c == '/') c = PathSeparator();
    const std::string candidate = options.OptionsFolder + relative;
    if (FileExists(candidate)) {
      params.BackgroundImagePath = candidate;
      params.UseBackgroundImage = true;
    }
  }
  return true;
}

}  // namespace zelvora::cli
