#pragma once
// What the phases of one run share of the folder they make; the phases
// live in more than one source file. Private to the run.

#include <string>
#include <vector>

#include "generation/GenerationRun.h"
#include "html/ModernPages.h"
#include "util/PathUtils.h"

namespace zelvora {

// A name the run writes under in one of its folders: no path, no "..".
inline bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (IsPathDelimiter(c)) return false;
  return true;
}

// The stylesheet and script modern pages load, copied into each folder.
inline constexpr const char* kPageStyleFiles[] = {kModernStyleSheetName, kModernScriptName};

struct TGenerationRun::TRunPlan {
  TRunPlan(TImageGalleryList& list, TGallerySet& options, const TGenerationParams& params)
      : List(list), Options(options), Params(params) {}
  TImageGalleryList& List;
  TGallerySet& Options;
  const TGenerationParams& Params;
  int PerPage = 1;
  int Count = 0;
  // The pictures PrepareNames took: an entry whose file has gone keeps
  // stale names and gets nothing.
  std::vector<bool> Prepared;
  int ExistingPictures = 0;
  std::string OutputFolder, ThumbFolder, ImageFolder;
  bool CopyImages = false;
  bool Modern = false;
  // Modern pages: what each picture got beyond its entry, and the names of
  // their pages, by list index.
  TPictureExtrasTable Extras;
  std::vector<std::string> PageStems;
};

}  // namespace zelvora
