#pragma once
// The Create run: writes a whole gallery from an image list and an option
// set — thumbnails, copied, converted or reduced pictures, image pages,
// thumbnail pages, the page index, the frameset, ImageIndex.igl and
// GalleryOptions.gof, and for modern pages the files ModernPages.h names —
// through a host (progress, check points, messages,
// the overwrite question) and a file system that tests can make fail.
// The gallery index in the output folder lets it leave alone every file
// that is still what it would write, and tell the files earlier runs left.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "generation/GalleryIndex.h"
#include "generation/GalleryWriter.h"
#include "generation/RunFileSystem.h"
#include "generation/RunGuards.h"
#include "generation/RunHost.h"
#include "generation/SourceLooks.h"
#include "imaging/DecodeResult.h"
#include "video/VideoCopy.h"

namespace zelvora {

class Bitmap;
class TGallerySet;
struct TAlbumTree;
struct TListPictures;
class TImageGalleryList;
struct TImageGalleryItem;
struct TPictureTask;
struct TPreparedPicture;
struct TModernCopy;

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
  TGenerationRun(IRunHost& host, IRunFileSystem& fileSystem);

  // The run itself. Never throws; an unexpected failure stops the run and is
  // reported as TRunMessage::Unexpected. Pictures may be loaded and scaled on
  // worker threads (TGenerationParams::Jobs), but every file is written and
  // every host call made from the calling thread, in list order.
  TRunOutcome Execute(TImageGalleryList& list, TGallerySet& options,
                      const TGenerationParams& params);
  // A hint before Execute: the gallery folder it will write into (a full
  // path). Its index is opened, and the files it names looked at, meanwhile
  // on a thread of its own, so that a re-run need not wait for them.
  void OpenIndexAhead(const std::string& outputFolder) { writer_.OpenAhead(outputFolder); }

  // The buttons. Safe to call from another thread or from the host's
  // ProcessEvents; they only set the flags the run checks.
  void Freeze() { guards_.Freeze(); }      // "Free&ze": pause at the next check point
  void Continue() { guards_.Continue(); }  // "&Continue"
  void Abort() { guards_.Abort(); }        // "&Abort", or the window closing

  bool Paused() const { return guards_.Paused(); }
  bool AbortRequested() const { return guards_.AbortRequested(); }
  int OverwriteAnswer() const { return overwriteAnswer_; }
  // Full path of the page "&Show me!" opens; kept across runs.
  const std::string& GalleryStartPage() const { return galleryStartPage_; }
  void SetGalleryStartPage(const std::string& path) { galleryStartPage_ = path; }

  // How the last run found the gallery index of its folder (Unavailable
  // when it wrote nothing; InUse when another run held the folder and this
  // one stopped).
  TGalleryIndex::TOpened IndexState() const { return indexState_; }
  // Files of earlier runs that the last run found unused: left in place, or
  // removed (TGenerationParams::RemoveStaleFiles). Counted at the end of a
  // finished run only.
  int StaleFilesLeft() const { return staleLeft_; }
  int StaleFilesRemoved() const { return staleRemoved_; }
  // What the last run made: pictures, albums below the gallery's start
  // page, and what the album tree left out or overruled, one line each.
  int PicturesMade() const { return picturesMade_; }
  // See TGenerationParams::TellsPlace; -1 when not counted.
  int PublishedWithPlace() const { return publishedWithPlace_; }
  int AlbumsMade() const { return albumsMade_; }
  const std::vector<std::string>& AlbumNotes() const { return albumNotes_; }

  // The files a run of list with these options writes (PlannedFiles.cpp),
  // every name each may take: pages, pictures' files, style files, album
  // folders, the list and the options. Nothing is written or asked; empty
  // when the options' folders lead out of the gallery. With countMissing, a
  // listed picture whose file has gone counts as found, so that what an
  // earlier run made of it is named too.
  std::vector<std::string> PlannedFiles(TImageGalleryList& list, TGallerySet options,
                                        const TGenerationParams& params, bool countMissing);

  // The overwrite question; updates OverwriteAnswer. True when the file may
  // be written.
  bool ConfirmOverwrite(const std::string& path,
                        TReplaceReason reason = TReplaceReason::Exists);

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
  // The phases of a run, in order; false when the run must stop.
  struct TRunPlan;
  struct TPagesPlan;
  struct TAlbumPart;
  // Makes the plan's folder, opens its index (OpenWriter) and names the
  // plan's pictures; the outcome when the run ends there (nothing to
  // show, no folder, or the index held by another run).
  // How BeginFolder names the plan's pictures: always; or, when the folder
  // is taken as the last run left it, not at all (ReuseFolder); or later,
  // by the caller.
  enum class TNaming { Name, MayReuse, Later };
  std::optional<TRunOutcome> BeginFolder(TRunPlan& plan, TNaming naming = TNaming::Name);
  // Opens the gallery index of the plan's folder; false (told) when another
  // run holds it. The writer is closed on every way out.
  bool OpenWriter(const TRunPlan& plan);
  struct TCloseWriter {
    TGalleryWriter& Writer;
    ~TCloseWriter() { Writer.Close(); }
  };
  enum class TFolders { Made, Missing, Refused };
  // Notes which pictures of the plan's list are there to take.
  void CountPictures(TRunPlan& plan);
  // Names them (after CountPictures).
  bool NamePictures(TRunPlan& plan);
  // A folder whose input is what the last run made it of, every file it
  // took still as it was, is taken as it is (FolderReuse.cpp): its entries
  // named and sized as then, its files kept. False: it is made.
  bool ReuseFolder(TRunPlan& plan);
  std::string FolderDigest(const TRunPlan& plan);
  std::string RunInputs(const TRunPlan& plan);
  // Around the making of a folder's pictures and pages (from WritePictures
  // to the end of WriteTablePages): its old state goes, and the new one is
  // kept when the folder came out whole.
  void BeginFolderState(TRunPlan& plan);
  void KeepFolderState(TRunPlan& plan);
  bool PrepareNames(TRunPlan& plan) {
    CountPictures(plan);
    return NamePictures(plan);
  }
  // Where the plan's files go, nothing made yet; false (told) when a path
  // of the options leads out of the gallery folder.
  bool PlanFolders(TRunPlan& plan);
  // Makes the folders files go into: the thumbnail and image folders when
  // the plan's folder shows pictures of its own, the thumbnail folder for a
  // background too; an album that holds albums alone gets neither.
  TFolders MakeFolders(TRunPlan& plan, bool ownPictures = true);
  // In a folder that holds no gallery yet, the user is asked once before
  // any of their files that the run would write (planned) is replaced;
  // false: they said no, and the index this run made is taken back.
  bool MayReplaceFilesHere(const TRunPlan& plan,
                           const std::function<std::vector<std::string>()>& planned);
  // What the run would write, named as the writers name it (PlannedFiles.cpp).
  // Where a name depends on the loaded picture (a copy that may become a
  // JPEG, the modern copies' sizes), every name it may take is listed.
  // The plan's pictures, their pages, the thumbnail pages and the style files:
  std::vector<std::string> FolderFiles(const TRunPlan& plan) const;
  // The page index and frameset, the background, the list and the options:
  std::vector<std::string> StartFiles(const TRunPlan& plan) const;
  // The background, the list and the options alone (a gallery of albums):
  std::vector<std::string> GalleryFiles(const TRunPlan& plan) const;
  // A gallery of albums: album a of the tree, planned but not yet named;
  // and what every album writes, with GalleryFiles.
  std::unique_ptr<TAlbumPart> PlanAlbum(const TRunPlan& top, const TAlbumTree& tree,
                                        const TListPictures& pictures, int a);
  std::vector<std::string> AlbumFiles(const TRunPlan& top, const TAlbumTree& tree,
                                      const TListPictures& pictures);
  // A gallery of albums: names the pictures of the whole list that no
  // album took (taken: by list line), as naming the whole list names them.
  bool NameLeftOut(TRunPlan& top, const std::vector<bool>& taken);
  // A flat gallery's files, the list's order as the options sort it.
  std::vector<std::string> FolderPlanFiles(TImageGalleryList& list, TGallerySet& options,
                                           const TGenerationParams& params);
  std::string ImagePagePath(const TRunPlan& plan, int index) const;
  std::string TablePagePath(const TRunPlan& plan, int page) const;
  // The page index: pageindex.html beside a frameset or modern pages, else
  // the start page itself.
  std::string PageIndexPath(const TRunPlan& plan) const;
  bool Framed(const TRunPlan& plan) const;
  // The background picture's name in the thumbnail folder; empty: none.
  std::string BackgroundName(const TRunPlan& plan) const;
  bool CopyBackground(TRunPlan& plan);
  bool WritePictures(TRunPlan& plan);
  bool WritePicture(TRunPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                    TPreparedPicture picture, bool known);
  bool WriteCopy(TRunPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                 const TPreparedPicture& picture);
  // The size of the file the writer's last put left at path.
  std::int64_t PutFileSize(const std::string& path);
  // The thumbnail, and the sizes the pages need in the entry.
  bool PutThumbnail(const TRunPlan& plan, TImageGalleryItem& item, const TPictureTask& task,
                    const TPreparedPicture& picture);
  // A video: its poster's thumbnail, the poster, and its copy (VideoRun.cpp).
  bool WriteVideo(TRunPlan& plan, TImageGalleryItem& item, const TPictureTask& task);
  TVideoProblem CopyVideo(const TRunPlan& plan, const std::string& source,
                          const std::string& target, TVideoCopyKind kind);
  void RestoreThumbnailBar();
  static std::string PosterPath(const TRunPlan& plan, const TImageGalleryItem& item);
  // Every file goes through the gallery writer: picture files through
  // PutFile, pages and texts through WriteGalleryText.
  TGalleryWriter::TAsk AskReplace();
  // Whether a put may go on; tells the user of a path that leads out.
  bool Accepted(TPut put);
  TGalleryFile PictureFile(const TRunPlan& plan, const TPictureTask& task,
                           const TPreparedPicture& picture, TIndexKind kind, std::string path,
                           int width, int height) const;
  TGalleryFile ThumbnailFile(const TRunPlan& plan, const TImageGalleryItem& item,
                             const TPictureTask& task, const TPreparedPicture& picture) const;
  TGalleryFile CopyFile(const TRunPlan& plan, const TImageGalleryItem& item,
                        const TPictureTask& task, const TPreparedPicture& picture) const;
  TGalleryFile ModernCopyFile(const TRunPlan& plan, int index, const TPictureTask& task,
                              const TPreparedPicture& picture, const TModernCopy& copy) const;
  // What the index knows of a picture whose files are all up to date, so
  // that it need not be loaded; nullopt when something must be made.
  // onDisk false: by the index's records alone, a first guess that the
  // files confirm before they are kept (Known).
  std::optional<TPreparedPicture> KnownPicture(const TRunPlan& plan,
                                               const TImageGalleryItem& item,
                                               const TPictureTask& task, bool onDisk);
  bool KnownModernFiles(const TRunPlan& plan, int index, const TPictureTask& task,
                        TPreparedPicture& picture, bool onDisk);
  // Whether the thumbnail and copy of a picture KnownPicture found by the
  // records alone are still on disk as recorded.
  bool KnownOnDisk(const TRunPlan& plan, const TImageGalleryItem& item, const TPictureTask& task,
                   const TPreparedPicture& picture);
  // Modern pages: the row thumbnails and display copies of a picture, and
  // the stylesheet and script.
  bool WriteModernPictureFiles(TRunPlan& plan, int index, const TPictureTask& task,
                               const TPreparedPicture& picture);
  // Puts an encoded JPEG of the modern pages into its own subfolder.
  bool PutJpegInItsFolder(const TGalleryFile& file, const std::optional<std::string>& bytes,
                          int width, int height);
  bool CopyPageStyleFiles(TRunPlan& plan);
  bool WriteGalleryText(TIndexKind kind, const std::string& path, const std::string& text);
  // A page; an empty one is a page writer's failure, told and not written.
  bool WritePage(const std::string& path, const std::string& page);
  void SettleStaleFiles(const TRunPlan& plan);
  // Notes the pictures a finished folder published (PublishedPictures).
  void NotePublished(const TImageGalleryList& list, const TGallerySet& options,
                     const TGenerationParams& params);
  bool WriteImagePages(TRunPlan& plan);
  bool WriteTablePages(TRunPlan& plan);
  bool WriteIndexAndFrameset(TRunPlan& plan);
  bool WriteListAndOptions(TRunPlan& plan);
  TRunOutcome Stop();
  TRunOutcome Finish();
  void Advance(TProgressBar bar);

  IRunHost& host_;
  IRunFileSystem& fs_;
  TRunGuards guards_;
  int overwriteAnswer_ = kOverwriteAsk;
  std::string galleryStartPage_;
  int thumbPosition_ = 0, thumbMaximum_ = 100;
  int pagePosition_ = 0, pageMaximum_ = 100;
  TGalleryWriter writer_{fs_};
  // Each source looked at once a run, its content read only when the
  // index does not know it as it is.
  TSourceLooks looks_{fs_, writer_.Index()};
  TGalleryIndex::TOpened indexState_ = TGalleryIndex::TOpened::Unavailable;
  int staleLeft_ = 0, staleRemoved_ = 0;
  int albumsMade_ = 0, picturesMade_ = 0;
  int publishedWithPlace_ = -1;
  int placesCounted_ = 0;
  std::unordered_set<std::uint64_t> published_;  // by a hash of the path
  std::string runInputs_;  // the digest of what every folder of the run shares
  std::vector<std::string> albumNotes_;
  // PlannedFiles for an earlier run: listed pictures count as found.
  bool countMissing_ = false;
};

}  // namespace zelvora
