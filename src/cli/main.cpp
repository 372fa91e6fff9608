// zelvora-make: makes the same gallery as the wizard's Create, from the
// command line.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/GalleryFiles.h"
#include "cli/GalleryInput.h"
#include "cli/OptionKeys.h"
#include "cli/ProgramMessages.h"
#include "cli/PublishCommand.h"
#include "cli/TerminalHost.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "generation/GenerationRun.h"
#include "publish/GalleryCheck.h"
#include "publish/IndexVouch.h"
#include "publish/LocationSummary.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitWritten = 0;
constexpr int kExitStopped = 1;
constexpr int kExitBadInput = 2;

using zelvora::cli::Count;
using zelvora::cli::Say;

int Fail(const std::string& message) {
  Say(message);
  return kExitBadInput;
}

// The system's reason why a folder cannot be made; empty when it can.
std::string WhyNoFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(fs::path(folder), ec);
  if (ec) return ec.message();
  if (!fs::is_directory(fs::path(folder), ec)) return "it is not a folder";
  return {};
}

bool HasExistingPicture(const zelvora::TImageGalleryList& list) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsImage(i) && zelvora::FileExists(list.Items(i)->FileName)) return true;
  return false;
}

void TellAboutCopies(const zelvora::cli::TTerminalHost& host, zelvora::cli::TOverwriteMode mode,
                     bool interactive) {
  const int replaced = host.ReplacedCopies(), kept = host.KeptCopies();
  if (replaced + kept == 0) return;
  using zelvora::cli::TOverwriteMode;
  const bool byPicture = mode == TOverwriteMode::Never ||
                         ((mode == TOverwriteMode::Default || mode == TOverwriteMode::Ask) &&
                          !interactive);
  std::string message = "picture copies already in the output folder: " +
                        std::to_string(replaced) + " replaced";
  if (byPicture) message += " (their pictures changed in time or size)";
  const int byHand = host.KeptChangedByHand(), notWritten = host.KeptNotWritten();
  message += ", " + std::to_string(kept) + " kept";
  std::string why;
  if (byHand > 0) why = std::to_string(byHand) + " changed by hand since the gallery wrote them";
  if (notWritten > 0)
    why += (why.empty() ? "" : ", ") + std::to_string(notWritten) +
           " that the gallery index does not know as written by the gallery";
  if (!why.empty()) message += " (" + why + ")";
  if (byPicture && kept > byHand + notWritten)
    message += " (unchanged; --overwrite always replaces them too)";
  Say(message);
}

// --check: the problems on standard output, one a line, then a summary.
int CheckGalleryFolder(const std::string& folder, bool quiet, int jobs) {
  // What the gallery index vouches for is not decoded again.
  zelvora::TIndexVouch index(folder);
  const zelvora::TGalleryCheckResult result = zelvora::CheckGallery(folder, {}, jobs, index.Vouch());
  if (!result.Completed) return Fail("cannot read the gallery folder " + folder);
  for (const zelvora::TGalleryProblem& problem : result.Problems)
    std::cout << zelvora::DescribeProblem(problem) << "\n";
  if (!quiet) {
    for (const zelvora::TGalleryProblem& note : result.Notes)
      std::cout << "note: " << zelvora::DescribeProblem(note) << "\n";
    std::cout << "checked " << Count(static_cast<std::size_t>(result.Pages), "page", "pages")
              << " and " << Count(static_cast<std::size_t>(result.Pictures), "picture", "pictures")
              << ": "
              << (result.Problems.empty()
                      ? std::string("no problems")
                      : Count(result.Problems.size(), "problem", "problems"))
              << "\n";
  }
  return result.Problems.empty() ? kExitWritten : kExitStopped;
}

// The pictures the run left out, and the damaged ones it published as far
// as they go, each with its reason.
void TellPicturesNotWhole(const zelvora::TImageGalleryList& list) {
  const std::vector<zelvora::TPictureTrouble> troubles = zelvora::PicturesNotWhole(list);
  for (const bool leftOut : {true, false}) {
    std::string names;
    std::size_t count = 0;
    for (const zelvora::TPictureTrouble& trouble : troubles) {
      if ((trouble.Result == zelvora::TDecodeResult::Partial) == leftOut) continue;
      names += (count++ ? ", " : "") + trouble.Path + " (" +
               zelvora::DecodeResultText(trouble.Result) + ")";
    }
    if (count == 0) continue;
    Say(Count(count, "picture", "pictures") +
        (leftOut ? (count == 1 ? " could not be read and was left out: "
                               : " could not be read and were left out: ")
                 : (count == 1 ? " is damaged and shown as far as it could be read: "
                               : " are damaged and shown as far as they could be read: ")) +
        names);
  }
}

// How many published files tell where they were taken, the first of them
// by name with the reason.
void TellAboutLocations(const zelvora::TImageGalleryList& list,
                        const zelvora::TGallerySet& options, const zelvora::TGenerationRun& run) {
  std::vector<std::string> paths;
  if (run.PublishedWithPlace() >= 0) {
    paths = run.PublishedWithPlacePaths();
  } else {
    for (std::string& path : zelvora::PublishedPicturePaths(list, options))
      if (zelvora::PublishedPictureTellsPlace(path)) paths.push_back(std::move(path));
  }
  if (paths.empty()) return;
  constexpr std::size_t kNamed = 20;
  std::string names;
  for (std::size_t i = 0; i < paths.size() && i < kNamed; ++i)
    names += (i ? ", " : "") + paths[i] + " (" +
             zelvora::PlaceReason(paths[i], options.Image_RemoveLocation) + ")";
  if (paths.size() > kNamed) names += " and " + std::to_string(paths.size() - kNamed) + " more";
  Say(Count(paths.size(), "published picture tells where it was",
            "published pictures tell where they were") +
      " taken: " + names +
      (options.Image_RemoveLocation
           ? std::string()
           : std::string("; --set Image_RemoveLocation=yes removes it from the copies")));
}

constexpr const char* kStaleFilesWhy = " of the previous gallery that this run did not write";

// A folder without a gallery index: the files of the gallery written here
// before, as its ImageIndex.igl names them, that this one neither wrote nor
// refers to.
void RemoveOrTellStaleFiles(const zelvora::cli::TPreviousGallery& previousGallery,
                            const zelvora::TImageGalleryList& list,
                            const zelvora::TGallerySet& options,
                            zelvora::cli::TRecordingFileSystem& fileSystem,
                            const zelvora::cli::TTerminalHost& host, bool clean) {
  using namespace zelvora::cli;
  // Looked up only now: the files this run wrote are in current anyway, and
  // what it did not write is as it was before the run.
  const std::set<std::string> previous = PreviousGalleryFiles(previousGallery);
  if (previous.empty()) return;
  std::set<std::string> current = FinishedGalleryFiles(list, options);
  current.merge(fileSystem.Written());
  for (const std::string& kept : host.KeptCopyPaths()) current.insert(GalleryPathKey(kept));
  const std::vector<std::string> stale = StaleGalleryFiles(previous, current, list);
  if (stale.empty()) return;
  if (clean) {
    // Without an index, only a file that still is byte for byte a copy of
    // a listed picture is known to be as the gallery made it: the rest may
    // be the user's work now, and stays.
    const std::vector<std::string> removable = CopiesOfListedPictures(stale, previousGallery);
    std::size_t removed = 0;
    fileSystem.WriteOnlyBeneath(zelvora::ExcludeTrailingDelimiters(options.OutputFolder));
    for (const std::string& path : removable) {
      // Through the run's file system: no link on the way is followed.
      if (fileSystem.RemoveFile(path)) {
        ++removed;
      } else if (const std::string link = fileSystem.LinkMet(); !link.empty()) {
        Say("cannot remove " + path + ": " + link + " is a symbolic link");
      } else if (errno != ENOENT) {
        Say("cannot remove " + path + ": " + std::strerror(errno));
      }
    }
    if (removed > 0 || removable.size() == stale.size())
      Say("removed " + Count(removed, "file", "files") + kStaleFilesWhy);
    if (removable.size() < stale.size()) {
      const std::set<std::string> gone(removable.begin(), removable.end());
      std::string kept;
      for (const std::string& path : stale)
        if (!gone.contains(path)) kept += "\n  " + zelvora::EscapeText(path);
      Say("kept " + Count(stale.size() - removable.size(), "file", "files") + kStaleFilesWhy +
          ": without a gallery index nothing tells that they are still as the gallery wrote "
          "them:" + kept);
    }
  } else {
    // The new ImageIndex.igl no longer names them: were it not for the
    // gallery index, a later run could not find them.
    Say("left " + Count(stale.size(), "file", "files") + kStaleFilesWhy +
        "; a run with --clean removes such files");
  }
}

int Main(int argc, char** argv) {
  using namespace zelvora;
  using namespace zelvora::cli;

  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<TCommandLine> line = ParseCommandLine(args, error);
  if (!line) {
    std::cerr << "zelvora-make: " << error << "\n"
              << "Try 'zelvora-make --help'.\n";
    return kExitBadInput;
  }
  if (line->Help) {
    std::cout << UsageText();
    return kExitWritten;
  }
  if (line->Version) {
    std::cout << VersionText() << "\n";
    return kExitWritten;
  }
  if (line->ListKeys) {
    std::cout << OptionKeysText();
    return kExitWritten;
  }
  if (line->Check) return CheckGalleryFolder(line->OutputFolder, line->Quiet, line->Jobs);
  if (line->PublishOnly()) return PublishFolder(*line, line->OutputFolder);

  const bool interactive = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
  TTerminalHost host(interactive, !line->Quiet, line->Overwrite);
  TRecordingFileSystem fileSystem;
  TGenerationRun run(host, fileSystem);
  // The index of a gallery made before is opened, and the files it names
  // looked at, while the pictures are listed.
  run.OpenIndexAhead(ExcludeTrailingDelimiters(OutputFolderOf(*line)));

  TGallerySet options;
  TImageGalleryList list;
  TGenerationParams params;
  std::vector<std::string> notes;
  if (!PrepareGalleryInput(*line, ProgramFolder(argc > 0 ? argv[0] : ""), options, list, params,
                           notes, error))
    return Fail(error);
  for (const std::string& note : notes) Say(note);

  // The output folder the user named is made before the run, so that a
  // folder that cannot be made is told as such, with the system's reason.
  const std::string outputFolder = ExcludeTrailingDelimiters(options.OutputFolder);
  const bool anyPicture = HasExistingPicture(list);
  if (anyPicture) {
    if (std::string why = WhyNoFolder(outputFolder); !why.empty())
      return Fail("cannot make the output folder " + line->OutputFolder + ": " + why);
  }
  // Read before the run writes the new list and options over them.
  const TPreviousGallery previous = ReadPreviousGallery(outputFolder);
  // Without an earlier gallery nothing can be stale: what the run writes
  // need not be noted (a hundred thousand pictures write 300,000 files).
  fileSystem.NoteWritten(previous.ListText.has_value());

  // Every existing copy goes to the host, which answers by --overwrite.
  params.InitialOverwriteAnswer = kOverwriteAsk;
  host.Watch(&list, &options);
  params.Jobs = line->Jobs;
  params.RemoveStaleFiles = line->Clean;
  // Counted while the gallery index is open: it knows the copies unchanged
  // since an earlier run, which need not be read again.
  params.PublishedPictures = PublishedPicturePaths;
  params.TellsPlace = PublishedPictureTellsPlace;
  host.Attach(&run);
  TTerminalHost::InstallInterruptHandler();
  TRunOutcome outcome = run.Execute(list, options, params);
  host.ClearBars();

  if (!host.RefusedFiles().empty()) {
    std::string message =
        "nothing was written: the output folder holds no gallery, but files it would replace:";
    for (const std::string& path : host.RefusedFiles()) message += "\n  " + path;
    return Fail(message + "\n--overwrite always replaces them");
  }
  if (outcome == TRunOutcome::Stopped) {
    // Turned away before the index was its own: the run wrote nothing.
    if (run.IndexState() == TGalleryIndex::TOpened::InUse)
      Say("the run stopped; nothing was written");
    else
      Say("the run stopped; the files written so far stay in " + options.OutputFolder);
    return kExitStopped;
  }
  if (run.GalleryStartPage().empty()) {
    if (anyPicture && !options.ThumbFolder.empty()) {
      // The folder is there when no picture could be read: the run had
      // nothing to put in it.
      if (const std::string why = WhyNoFolder(ExcludeTrailingDelimiters(options.ThumbFolder));
          !why.empty()) {
        Say("nothing was written: cannot make the thumbnail folder " + options.ThumbFolder +
            ": " + why);
      } else {
        Say("nothing was written: no picture could be read");
        TellPicturesNotWhole(list);
      }
    } else {
      Say("nothing was written: the list holds no picture that exists");
    }
    return kExitStopped;
  }

  TellPicturesNotWhole(list);
  if (run.OwnFilesLeftOut() > 0)
    Say("the pictures leave out " +
        Count(static_cast<std::size_t>(run.OwnFilesLeftOut()), "file", "files") +
        " that this gallery wrote (its own copies and thumbnails)");
  TellAboutCopies(host, line->Overwrite, interactive);
  TellAboutLocations(list, options, run);
  if (options.Albums == zelvora::TAlbums::Folders) {
    Say("made " + Count(static_cast<std::size_t>(run.AlbumsMade()), "album", "albums") + " of " +
        Count(static_cast<std::size_t>(run.PicturesMade()), "picture", "pictures"));
    for (const std::string& note : run.AlbumNotes()) Say("albums: " + note);
  }

  if (!run.PagesKeptAside().empty()) {
    std::string kept;
    for (const auto& [page, backup] : run.PagesKeptAside())
      kept += "\n  " + EscapeText(page) + " -> " + EscapeText(FileNameOf(backup));
    Say(Count(run.PagesKeptAside().size(), "page was", "pages were") +
        " changed by hand or not written by the gallery; kept under a backup name before the "
        "gallery wrote its own:" + kept);
  }
  if (const std::string note = IndexStateNote(run.IndexState()); !note.empty()) Say(note);
  if (run.IndexState() == TGalleryIndex::TOpened::Found) {
    // The folder's index named what earlier runs wrote; the run settled it.
    if (run.StaleFilesRemoved() > 0)
      Say("removed " + Count(run.StaleFilesRemoved(), "file", "files") + kStaleFilesWhy);
    if (run.StaleFilesLeft() > 0)
      Say("left " + Count(run.StaleFilesLeft(), "file", "files") + kStaleFilesWhy +
          "; a run with --clean removes such files");
  } else {
    RemoveOrTellStaleFiles(previous, list, options, fileSystem, host, line->Clean);
  }

  std::cout << run.GalleryStartPage() << "\n";
  if (!line->PublishUrl.empty()) return PublishFolder(*line, outputFolder);
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zelvora-make: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "zelvora-make: unexpected failure\n";
  }
  return kExitStopped;
}
