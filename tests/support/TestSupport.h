#pragma once
// Helpers shared by the unit tests.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "generation/FolderState.h"

namespace zelvora::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The full path of a name inside the folder, as a native path string.
  std::string File(std::string_view name) const;
  // Writes bytes to a file inside the folder (folders made as needed).
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);

// A shell command's exit status and standard output (standard error stays
// the test's own).
struct TCommandResult {
  int status = -1;
  std::string out;
};
TCommandResult RunCommand(const std::string& command);
// The text in single quotes, safe as one word of a shell command.
std::string ShellQuote(std::string_view text);
// Writes a GPS position (EXIF and XMP) and a town into the picture with
// exiftool, as a phone would; extra is more exiftool arguments. False when
// exiftool failed.
bool TagGpsWithExiftool(const std::string& path, const std::string& extra = {});
// The built zelvora-make (ZELVORA_BUILD_DIR names the build folder).
std::string ZelvoraMakePath();
// Whether the name is the gallery index or one of its side files: no file
// of the gallery itself.
bool IsGalleryIndexName(std::string_view name);
// Every file of the gallery below folder with its bytes, by its path
// relative to folder.
std::map<std::string, std::string> GalleryFilesBelow(const std::string& folder);
// Removes the gallery index of folder: the folder then holds a gallery of
// an older version.
void RemoveGalleryIndex(const std::string& folder);
// A folder's state with a file or two, one entry and its extras: what the
// index keeps of a finished folder.
TFolderState SampleFolderState();

}  // namespace zelvora::test
