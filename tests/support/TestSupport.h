#pragma once
// Helpers shared by the unit tests.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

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

// Whether the name is the gallery index or one of its side files: no file
// of the gallery itself.
bool IsGalleryIndexName(std::string_view name);
// Every file of the gallery below folder with its bytes, by its path
// relative to folder.
std::map<std::string, std::string> GalleryFilesBelow(const std::string& folder);
// Removes the gallery index of folder: the folder then holds a gallery of
// an older version.
void RemoveGalleryIndex(const std::string& folder);

}  // namespace zelvora::test
