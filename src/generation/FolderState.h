#pragma once
// What a run leaves of one finished gallery folder for the next run: the
// folder's pictures and pages as they came out (the list entries' names
// and sizes, the modern pages' extras) and every file they took with its
// stamp. A next run over the very same input (TInputDigest) whose files
// are all still as stamped takes the folder as it is, without naming,
// loading or writing a picture, a picture page or a thumbnail page again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/RunFileSystem.h"
#include "html/ModernPages.h"

namespace zelvora {

class TImageGalleryList;

// A fingerprint of everything a folder's pictures and pages are made of,
// fed piece by piece. Two 64-bit lanes, so that two different inputs
// sharing one is out of reach in practice.
class TInputDigest {
 public:
  void Add(std::string_view text);
  void Add(std::int64_t value);
  void Add(double value);
  void Add(bool value) { Add(std::int64_t{value ? 1 : 0}); }
  // 32 hex digits.
  std::string Result();

 private:
  void Flush();
  std::string pending_;
  std::uint64_t first_ = 0x5A656C766F726131ull, second_ = 0x9E3779B97F4A7C15ull;
};

// The files a folder took, each by its path below the folder and its stamp
// then; kept packed, as a folder of a hundred thousand pictures takes
// three times as many.
class TFolderFiles {
 public:
  void Add(std::string_view path, const TFileStamp& stamp);
  std::size_t Count() const { return count_; }
  const std::string& Bytes() const { return bytes_; }
  // Calls visit for each file in the order added while it returns true;
  // false when one said stop. The path lies in this object's own bytes.
  bool ForEach(const std::function<bool(std::string_view path, const TFileStamp& stamp)>& visit) const;
  void Clear() {
    bytes_.clear();
    count_ = 0;
  }
  // Files as Bytes holds them, count of them; the caller has checked them.
  static TFolderFiles FromBytes(std::string bytes, std::size_t count) {
    TFolderFiles files;
    files.bytes_ = std::move(bytes);
    files.count_ = count;
    return files;
  }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

struct TFolderState {
  TFolderFiles Files;
  // What the run set in each list entry that is a picture, in list order;
  // the entries' own words (file name, comment) are part of the input.
  struct TEntry {
    std::int32_t Number = 0, PageNo = 0;
    std::int32_t ImageWidth = 0, ImageHeight = 0, ThumbWidth = 0, ThumbHeight = 0;
    std::int64_t FileSize = 0, ThumbFileSize = 0;
    double FileDate = 0, VideoSeconds = 0;
    std::int32_t Decoded = 0;
    std::string ImageName, ThumbName;
  };
  std::vector<TEntry> Entries;
  TPictureExtrasTable Extras;
  std::vector<std::string> PageStems;
};

// The entries back into the list's pictures, in list order; false, and
// nothing changed, when the state does not fit it.
bool PutEntries(const std::vector<TFolderState::TEntry>& entries, TImageGalleryList& list);

std::string EncodeFolderState(const TFolderState& state);
// The same, straight from the files, the list's entries as they stand and
// the pages' extras and names.
std::string EncodeFolderState(const TFolderFiles& files, const TImageGalleryList& list,
                              const TPictureExtrasTable& extras,
                              const std::vector<std::string>& stems);
// nullopt for bytes that are not a whole state.
std::optional<TFolderState> DecodeFolderState(std::string_view bytes);
// Only the files of the state in bytes; nullopt for bytes that do not begin
// with a whole list of them.
std::optional<TFolderFiles> DecodeFolderFiles(std::string_view bytes);

}  // namespace zelvora
