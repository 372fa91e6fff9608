#pragma once
// The Create run: writes a whole gallery from an image list and an option
// set — thumbnails, copied, converted or reduced pictures, image pages,
// thumbnail pages, the page index, the frameset, ImageIndex.igl and
// GalleryOptions.gof, and for modern pages the files ModernPages.h names —
// through a host (progress, check points, messages,
// the overwrite question) and a file system that tests can make fail.
// The gallery index in the output folder lets it leave alone every file
// that is still what it would write, and tell the files earlier runs left.
//
// The run orchestrates: a flat gallery, one sorted by name or date, or a
// tree of albums (AlbumRun.cpp), each folder made by the folder maker over
// the run context they share.

#include <memory>
#include <string>
#include <vector>

#include "generation/GalleryIndex.h"
#include "generation/RunContext.h"
#include "generation/RunParams.h"
#include "imaging/DecodeResult.h"

namespace zelvora {

class TGallerySet;
class TFolderMaker;
struct TAlbumPart;
struct TAlbumThumb;
struct TAlbumTree;
struct TFolderPlan;
struct TListPictures;
class TImageGalleryList;

// The pictures the last run over list could not read whole, in list order:
// those that did not come out at all (no thumbnail, no copy, no page) and
// the damaged ones it published as far as they go (Partial).
struct TPictureTrouble {
  std::string Path;
  TDecodeResult Result = TDecodeResult::Damaged;
};
std::vector<TPictureTrouble> PicturesNotWhole(const TImageGalleryList& list);
// The reason a user reads: "not a picture", "damaged", "too large",
// "unsupported kind"; empty for a whole picture.
std::string DecodeResultText(TDecodeResult result);

// What the user is told of an index the run could not use (set aside, or
// none can be kept): why, and that everything is made again. Empty when the
// index served.
std::string IndexStateNote(TGalleryIndex::TOpened state);

class TGenerationRun {
 public:
  TGenerationRun(IRunHost& host, IRunFileSystem& fileSystem) : ctx_(host, fileSystem) {}

  // The run itself. Never throws; an unexpected failure stops the run and is
  // reported as TRunMessage::Unexpected. Pictures may be loaded and scaled on
  // worker threads (TGenerationParams::Jobs), but every file is written and
  // every host call made from the calling thread, in list order.
  TRunOutcome Execute(TImageGalleryList& list, TGallerySet& options,
                      const TGenerationParams& params);
  // A hint before Execute: the gallery folder it will write into (a full
  // path). Its index is opened, and the files it names looked at, meanwhile
  // on a thread of its own, so that a re-run need not wait for them.
  void OpenIndexAhead(const std::string& outputFolder) { ctx_.Writer.OpenAhead(outputFolder); }

  // The buttons. Safe to call from another thread or from the host's
  // ProcessEvents; they only set the flags the run checks.
  void Freeze() { ctx_.Guards.Freeze(); }      // "Free&ze": pause at the next check point
  void Continue() { ctx_.Guards.Continue(); }  // "&Continue"
  void Abort() { ctx_.Guards.Abort(); }        // "&Abort", or the window closing

  bool Paused() const { return ctx_.Guards.Paused(); }
  bool AbortRequested() const { return ctx_.Guards.AbortRequested(); }
  int OverwriteAnswer() const { return ctx_.OverwriteAnswer; }
  // Full path of the page "&Show me!" opens; kept across runs.
  const std::string& GalleryStartPage() const { return ctx_.GalleryStartPage; }
  void SetGalleryStartPage(const std::string& path) { ctx_.GalleryStartPage = path; }

  // How the last run found the gallery index of its folder (Unavailable
  // when it wrote nothing; InUse when another run held the folder and this
  // one stopped).
  TGalleryIndex::TOpened IndexState() const { return ctx_.Tally.IndexState; }
  // Files of earlier runs that the last run found unused: left in place, or
  // removed (TGenerationParams::RemoveStaleFiles). Counted at the end of a
  // finished run only.
  int StaleFilesLeft() const { return ctx_.Tally.StaleLeft; }
  int StaleFilesRemoved() const { return ctx_.Tally.StaleRemoved; }
  // What the last run made: pictures, albums below the gallery's start
  // page, and what the album tree left out or overruled, one line each.
  int PicturesMade() const { return ctx_.Tally.PicturesMade; }
  // Listed pictures the run left out as files the gallery itself wrote.
  int OwnFilesLeftOut() const { return ctx_.Tally.OwnFilesLeftOut; }
  int FilesWritten() const { return ctx_.Tally.FilesWritten; }
  // See TGenerationParams::TellsPlace; -1 when not counted.
  int PublishedWithPlace() const { return ctx_.Tally.PublishedWithPlace; }
  // The files counted there, each once.
  const std::vector<std::string>& PublishedWithPlacePaths() const { return ctx_.Tally.PlacesTold; }
  int AlbumsMade() const { return ctx_.Tally.AlbumsMade; }
  // Pages that were there, changed by hand or never the gallery's, kept
  // under a backup name before the last run wrote its own: (page, backup).
  const std::vector<std::pair<std::string, std::string>>& PagesKeptAside() const {
    return ctx_.Writer.KeptAside();
  }
  const std::vector<std::string>& AlbumNotes() const { return ctx_.Tally.AlbumNotes; }

  // The files a run of list with these options writes, every name each may
  // take: pages, pictures' files, style files, album folders, the list and
  // the options. Nothing is written or asked; empty when the options'
  // folders lead out of the gallery. With countMissing, a listed picture
  // whose file has gone counts as found, so that what an earlier run made
  // of it is named too.
  std::vector<std::string> PlannedFiles(TImageGalleryList& list, TGallerySet options,
                                        const TGenerationParams& params, bool countMissing);

  // The overwrite question; updates OverwriteAnswer. True when the file may
  // be written.
  bool ConfirmOverwrite(const std::string& path, TReplaceReason reason = TReplaceReason::Exists) {
    return ctx_.ConfirmOverwrite(path, reason);
  }

 private:
  TRunOutcome Run(TImageGalleryList& list, TGallerySet& options, const TGenerationParams& params);
  // One gallery folder from the list as it is; the same from a copy sorted
  // by name or date; a tree of album folders (AlbumRun.cpp).
  TRunOutcome RunFolder(TImageGalleryList& list, TGallerySet& options,
                        const TGenerationParams& params);
  TRunOutcome RunSorted(TImageGalleryList& list, TGallerySet& options,
                        const TGenerationParams& params);
  TRunOutcome RunAlbums(TImageGalleryList& list, TGallerySet& options,
                        const TGenerationParams& params);
  // A gallery of albums: album a of the tree, planned but not yet named;
  // and what every album writes, with the gallery's own files.
  std::unique_ptr<TAlbumPart> PlanAlbum(const TFolderPlan& top, const TAlbumTree& tree,
                                        const TListPictures& pictures, int a);
  std::vector<std::string> AlbumFiles(const TFolderPlan& top, const TAlbumTree& tree,
                                      const TListPictures& pictures);
  // A gallery of albums: names the pictures of the whole list that no
  // album took (taken: by list line), as naming the whole list names them.
  bool NameLeftOut(TFolderPlan& top, const std::vector<bool>& taken);
  // A flat gallery's files, the list's order as the options sort it.
  std::vector<std::string> FolderPlanFiles(TImageGalleryList& list, TGallerySet& options,
                                           const TGenerationParams& params);
  // The end of a gallery the run reached: its stale files, and what the
  // index forgets (published: the run published pictures).
  void SettleRun(const TFolderPlan& plan, bool published = true);
  // With a site address: album a's page for the sitemap, and for the feed
  // unless it is the gallery's start.
  void NoteSiteAlbum(const TAlbumTree& tree, int a, const std::vector<TAlbumThumb>& thumbs,
                     const TGallerySet& options);
  // When the pictures were taken, for the feed.
  void NoteTakenDates(const TListPictures& pictures);
  // Notes the pictures a finished folder published (PublishedPictures).
  void NotePublished(const TImageGalleryList& list, const TGallerySet& options,
                     const TGenerationParams& params);

  // The maker of each folder, over this run's context.
  TFolderMaker Maker();

  TRunContext ctx_;
};

}  // namespace zelvora
