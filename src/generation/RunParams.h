#pragma once
// What a caller hands a run beside the list and the option set, and how a
// run ends.

#include <functional>
#include <string>
#include <vector>

namespace zelvora {

class TGallerySet;
class TImageGalleryList;

// The standing answer to overwrite questions during one run.
enum TOverwriteAnswer : int {
  kOverwriteAsk = 0,
  kOverwriteNever = 2,   // "N&o to All"
  kOverwriteAlways = 3,  // "Y&es to All"
  kOverwriteCancelled = 4,
};

// What the wizard adds to the option set: its background picture and the
// step 4 boxes that are not options.
struct TGenerationParams {
  std::string BackgroundImagePath;  // full path; used only when UseBackgroundImage
  bool UseBackgroundImage = false;  // BackgroundImageCheckBox
  bool CopySourceImages = true;     // "Copy source images"
  bool ConvertToJPEG = true;        // ConvertWebIncompatibleToJPEGCheckBox
  // The answer state a run starts with: the wizard always asks; a caller
  // that cannot ask starts from "never" or "always".
  int InitialOverwriteAnswer = kOverwriteAsk;
  // Threads that load and scale pictures while the run writes: 1 is a plain
  // loop on the calling thread, 0 or less as many as there are cores. The
  // gallery is the same whatever the number.
  int Jobs = 0;
  // At the end of a run, remove the files that the gallery index names and
  // this run did not write: what earlier runs left that the gallery no
  // longer uses. Nothing the index does not name is ever removed.
  bool RemoveStaleFiles = false;
  // The folder that holds the modern pages' stylesheet and script (the
  // program's PageStyle/ data folder); used only for modern pages.
  std::string PageStyleFolder;
  // When both are given, a run that reaches its end counts the published
  // pictures (as PublishedPictures names them) that tell where they were
  // taken (TellsPlace, which reads the file, several at a time from as
  // many threads), reading only those the gallery index does not know as
  // they are: PublishedWithPlace.
  std::function<std::vector<std::string>(const TImageGalleryList&, const TGallerySet&)>
      PublishedPictures;
  std::function<bool(const std::string& path)> TellsPlace;
};

// The boxes as the wizard's interlocks leave them for these options: copy
// exactly when pictures do not keep their location, convert only while
// copying and only when the option says so.
TGenerationParams ParamsForOptions(const TGallerySet& options);

enum class TRunOutcome {
  Done,     // the end was reached (also when nothing had to be written)
  Stopped,  // a failure, Cancel or Abort ended the run; what was written stays
};

}  // namespace zelvora
