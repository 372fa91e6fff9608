/*
 * General helpers for the unit tests: a temporary folder that removes itself, whole-file reads,
 * and shell commands run through popen with arguments quoted by ShellQuote. It also has views of a
 * generated gallery that leave out the gallery index; these key on TGalleryIndex::kFileName.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "generation/GalleryIndex.h"

namespace zelvora::test {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name already exists, so a clash just draws another
  // random number; after 100 clashes the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zelvora-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failing removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const { return (path_ / name).string(); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  const auto full = path_ / name;
  // Names may contain folders, so "a/b.jpg" makes a first; the returned full path can go straight
  // to the code under test.
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full.string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TCommandResult RunCommand(const std::string& command) {
  TCommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  // pclose gives a wait status: a normal exit yields its exit code, and a death by signal yields
  // -1, the same value a failed popen leaves.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return result;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  // Each quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool TagGpsWithExiftool(const std::string& path, const std::string& extra) {
  // extra is spliced in unquoted, so it can carry several exiftool arguments; only the path is
  // quoted.
  return RunCommand("exiftool -q -overwrite_original -GPSLatitude=59.9139 -GPSLatitudeRef=N "
                    "-GPSLongitude=10.7522 -GPSLongitudeRef=E -XMP-exif:GPSLatitude=59.9139 "
                    "-XMP-exif:GPSLongitude=10.7522 -XMP-photoshop:City=Oslo " +
                    extra + " " + ShellQuote(path))
             .status == 0;
}

std::string ZelvoraMakePath() {
  const char* buildDir = std::getenv("ZELVORA_BUILD_DIR");
  return std::string(buildDir ? buildDir : ".") + "/zelvora-make";
}

bool IsGalleryIndexName(std::string_view name) {
  return name.starts_with(TGalleryIndex::kFileName);
}

std::map<std::string, std::string> GalleryFilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !IsGalleryIndexName(entry.path().filename().string()))
      files[std::filesystem::relative(entry.path(), folder).string()] =
          ReadFileBytes(entry.path().string());
  }
  return files;
}

void RemoveGalleryIndex(const std::string& folder) {
  // Only the exact index name is removed, not its side files; this overload throws when removal
  // fails.
  std::filesystem::remove(std::filesystem::path(folder) / TGalleryIndex::kFileName);
}

TFolderState SampleFolderState() {
  TFolderState state;
  state.Files.Add("thumbnails/a_thumb.jpg", {1982, 1'700'000'000'123'456'789});
  state.Files.Add("image1.html", {1686, -5});
  state.Entries.push_back(
      {1, 1, 640, 480, 100, 75, 2048, 1982, 45000.5, 2.5, 0, "a.jpg", "a_thumb.jpg"});
  state.Extras.resize(1);
  state.Extras[0].RowThumbHeights = {240, 360};
  state.Extras[0].Displays = {{1280, 960}};
  state.Extras[0].Title = "Harbour";
  state.PageStems = {"a"};
  return state;
}

}  // namespace zelvora::test
