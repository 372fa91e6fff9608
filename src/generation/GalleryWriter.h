#pragma once
// The one door through which a run puts files into a gallery folder. It
// owns the gallery index and its rules: a file is left alone while it is
// still what the run would write; a file the index does not vouch for is
// replaced only as the caller's question allows; what earlier runs wrote
// and this run did not is told, or removed, only while it is still as the
// gallery wrote it and lies inside the gallery folder.
//
// The writer knows nothing of pages or pictures: the caller names each file
// (a TGalleryFile: where, what kind, made of which source with which
// options) and hands over how to write it and whom to ask. Pictures, album
// files, video files and texts all come through here, so the index spans
// everything a gallery holds. Used from one thread at a time.

#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gallery/AlbumLists.h"
#include "generation/FolderState.h"
#include "generation/GalleryIndex.h"
#include "generation/RunFileSystem.h"
#include "generation/RunHost.h"
#include "generation/SourceLooks.h"
#include "util/DateValue.h"

namespace zelvora {

// One file made of a source file: what the index records of it.
struct TGalleryFile {
  TIndexKind Kind = TIndexKind::Thumbnail;
  std::string Path;    // full path inside the gallery folder
  std::string Source;  // full path of the file it is made of
  // The source as it was looked at (size, time, content fingerprint);
  // nullopt when unknown: such a file is never up to date, and never recorded.
  std::optional<TFileStamp> SourceStamp;
  // The options that shape the file: another fingerprint makes it again.
  std::string Fingerprint;
  int Width = 0, Height = 0;              // the file's picture
  int SourceWidth = 0, SourceHeight = 0;  // the source as loaded
  // The file is to hold the source's bytes as they are (a plain copy): one
  // already there that does is what the run would write.
  bool SourceBytes = false;
  // The bytes the run is about to write, when it has them ahead (a copy
  // already encoded): a file that holds them is what the run would write.
  // Empty: not known ahead.
  std::string_view PlannedBytes;
};

// How a put ended.
enum class TPut {
  UpToDate,  // the gallery's own file was still right: nothing written
  Written,
  Refused,   // the question said keep the existing file
  Failed,    // the write failed; the caller's guarded write has told the user
  Outside,   // the path leads out of the gallery folder (a link, ".."): nothing written
};


class TGalleryWriter {
 public:
  // Asked before an existing file the index cannot vouch for is replaced;
  // true: replace it. Empty: replace without asking.
  using TAsk = std::function<bool(const std::string& path, TReplaceReason reason)>;
  // Writes the file (guarded: retries, messages); true when it is whole.
  using TWrite = std::function<bool()>;
  using TWriteText = std::function<bool(const std::string& path, const std::string& text)>;

  explicit TGalleryWriter(IRunFileSystem& fileSystem) : fs_(fileSystem) {}

  // Opens the index of galleryFolder (which must exist), or makes one, and
  // removes the temporary files a killed run left there. InMemory keeps the
  // index in memory only (for tests, and where no file may be written).
  TGalleryIndex::TOpened Open(const std::string& galleryFolder,
                              TIndexPlace place = TIndexPlace::InFolder);
  // Starts, on a thread of its own, what a re-run of galleryFolder (a full
  // path) does first and the caller does not need meanwhile: opening its
  // index (TGalleryIndex::OpenAsItIs), and looking at every file the state
  // the index keeps for the folder names, for KeepUnchanged. Nothing but
  // Open or Close may follow; Open takes what was done.
  void OpenAhead(const std::string& galleryFolder);
  void Close() {
    TakeAhead();
    index_.Close();
    // The folder handle goes with the run: the folder may be gone or made
    // anew before the next.
    fs_.WriteOnlyBeneath({});
  }
  // After Open: whether the folder held a gallery before this run, its own
  // index or the list and options every gallery leaves (one made before the
  // index came). What a folder without one holds is the user's own.
  bool HoldsGallery();
  // Of the paths a run would write, those already there, in path order:
  // in a folder without a gallery, the user's files it would replace.
  std::vector<std::string> ExistingFiles(const std::vector<std::string>& paths);
  // Takes back an index this run made, when the run ends before writing.
  void Withdraw();
  bool IsOpen() const { return index_.IsOpen(); }

  // Every put rewrites files of these kinds, whatever the index says
  // (the standing answer "always": copies are made again, and pages are
  // replaced without being kept aside first).
  void RewriteAlways(TIndexKind kind) { rewrite_ |= Bit(kind); }

  // The record of file when the file on disk is still exactly what the
  // index says this file would be (a regular file, no link); nullopt when
  // it must be made. onDisk false: the disk is not looked at, only the
  // record (a first guess, to be confirmed before the file is kept).
  std::optional<TIndexRecord> Known(const TGalleryFile& file, bool onDisk = true);

  // Puts a file made of a source: left alone when Known, otherwise asked
  // about (when it exists and ask is given), written and recorded. Before
  // the first file of a folder, the temporary files killed runs left there
  // are removed. knownNow: the caller has just found the file Known, which
  // is not asked again.
  TPut PutFile(const TGalleryFile& file, const TAsk& ask, const TWrite& write,
               bool knownNow = false);

  // Puts a text (page, list, options): a text that is there byte for byte
  // is left alone (UpToDate), so that an upload tool sends only what
  // changed. A page the index does not know as the gallery's own,
  // unchanged, is first kept under a backup name (KeptAside); Refused
  // when that cannot be done, and the page stays as it is.
  TPut PutText(TIndexKind kind, const std::string& path, const std::string& text,
               const TWriteText& write);

  // Files of earlier runs that this run neither wrote nor kept. Those still
  // as the gallery wrote them, inside the gallery folder (no symbolic link
  // leads out) and not protected (a picture of the list) are counted, or
  // removed when remove is set; the rest are forgotten.
  struct TStale {
    int Left = 0, Removed = 0;
  };
  TStale SettleStale(bool remove, const std::function<bool(const std::string&)>& isProtected);
  // The end of a run that reached it: what the index forgets of what this
  // run did not use, in one place. Stale: the stale files are settled
  // (SettleStale) and the sources the run did not look at forgotten; false
  // when the run published no picture. PlacesCounted: the run counted the
  // published pictures that tell a place, and the others' places go. The
  // states of folders the run neither found nor kept go in any case.
  struct TRunEnd {
    bool Stale = true;
    bool RemoveStale = false;
    std::function<bool(const std::string&)> IsProtected;
    bool PlacesCounted = false;
  };
  TStale SettleRun(const TRunEnd& end);

  // The sources as a run looks at them, served by the index.
  TSourceLooks& Looks() { return looks_; }
  // The pictures of list with their dates taken, as the index knows them
  // for files unchanged since an earlier run, else read from the file and
  // kept: a re-run opens only the pictures that are new or changed. The
  // dates of other files are forgotten.
  TListPictures ListPicturesWithDates(const TImageGalleryList& list, TDateTime now);

  // What the index kept of folder (with a trailing separator) when a run
  // last made it of input with this digest; nullopt: nothing.
  std::optional<std::string> FolderState(const std::string& folder, const std::string& digest) {
    return index_.FindFolderState(folder, digest);
  }
  // A folder taken as the last run left it: what the index knows of its
  // picture at path still holds.
  void KeepSource(const std::string& path) { index_.KeepSource(path); }
  // The folder's files are about to change: what the last run left of it
  // no longer holds, even should this run end halfway; the files put from
  // now on are noted (StartJournal).
  void BeginFolder(const std::string& folder) {
    index_.ForgetFolderState(folder);
    StartJournal(folder);
  }
  // The state of a folder that came out whole, for the next run.
  void KeepFolderState(const std::string& folder, const std::string& digest,
                       const std::string& state) {
    index_.RecordFolderState(folder, digest, state);
  }

  // From StartJournal on, every file put is noted with its stamp, until
  // TakeJournal hands them over: the files a folder of a run took, by their
  // paths below folder (with a trailing separator). nullopt when one of
  // them is not the index's to vouch for (kept by the user's answer, a copy
  // that is its own picture, a failed write) or lies outside folder.
  void StartJournal(const std::string& folder);
  std::optional<TFolderFiles> TakeJournal();

  // Keeps the files below folder (a path with a trailing separator) when
  // every one is still on disk as stamped; false, and nothing kept, when
  // one is not.
  bool KeepUnchanged(const std::string& folder, const TFolderFiles& files);
  // Lets go of what OpenAhead looked at, when no state is to be kept.
  void ForgetLooksAhead() { looksAhead_.reset(); }
  // How a file looked when the writer last looked at it: one the last
  // KeepUnchanged kept, or a published picture (a copy of any kind, the
  // background) written since; null for others.
  const TSourceLook* Seen(const std::string& path);
  // The file the last PutFile wrote, or found up to date on disk, as it
  // lies there; nullopt when it was not looked at or is not the gallery's.
  const std::optional<TFileStamp>& PutStamp() const { return putStamp_; }

  // The pages this run kept under a backup name before it replaced them:
  // (page, backup), in the order met.
  static constexpr std::string_view kKeptAsideSuffix = ".kept";
  const std::vector<std::pair<std::string, std::string>>& KeptAside() const { return keptAside_; }

  // Whether the index records path as a file this gallery wrote.
  bool Wrote(const std::string& path) { return index_.Find(path).has_value(); }

  // The path of the last put that ended Outside.
  const std::string& LastOutside() const { return lastOutside_; }

  // Whether path lies in the gallery folder, every link on the way followed.
  bool Inside(const std::string& path) { return FolderInside(path) && LeadsInside(path); }

 private:
  static unsigned Bit(TIndexKind kind) { return 1u << static_cast<unsigned>(kind); }
  static bool Published(TIndexKind kind) {
    return kind == TIndexKind::Copy || kind == TIndexKind::Converted ||
           kind == TIndexKind::Reduced || kind == TIndexKind::Background;
  }
  void Note(const std::string& path, const std::optional<TFileStamp>& stamp);
  // What OpenAhead looked at: the files of the folder's kept state, known
  // by a hash of their list.
  struct TLooksAhead {
    std::string Folder;  // with a trailing separator
    std::size_t Count = 0;
    std::uint64_t FilesHash = 0;
    std::vector<std::optional<TSourceLook>> Looks;
  };
  TLooksAhead LookAhead(const std::string& galleryFolder);
  // Waits for OpenAhead, and keeps what it looked at.
  void TakeAhead();
  void RemoveLeftTemporaryFiles(const std::string& path);
  // Removes the folders of path that are empty now, below the gallery folder.
  void RemoveEmptyFoldersOf(const std::string& path);
  // Writes the bytes of the file at path under a backup name beside it;
  // that name, or nullopt when it could not be kept.
  std::optional<std::string> KeepAside(const std::string& path);
  // Whether record shows file as the run would make it, and (onDisk) the
  // file is still as recorded.
  bool Vouches(const TGalleryFile& file, const std::optional<TIndexRecord>& record, bool onDisk);
  // Records file as written, as stamp shows it on disk.
  // contentHash: ContentHashOf what was written; empty where not known.
  void RecordWritten(const TGalleryFile& file, const TFileStamp& stamp,
                     const std::string& contentHash = {});
  // The stamp of the file at file.Path when it holds exactly the bytes the
  // run would write there (file.SourceBytes); nullopt otherwise.
  std::optional<TFileStamp> AlreadyWritten(const TGalleryFile& file);
  // Inside, in two steps: the path's name and folder; then path itself,
  // which may be a link (a regular file found Known is none).
  bool FolderInside(std::string_view path);
  // Whether folder (with its separator) lies in the gallery, and is known to
  // from now on.
  bool KnownInside(std::string_view folder);
  bool ResolvesInside(std::string_view folder);
  // nothingThere, when given, tells whether no entry at all was found.
  bool LeadsInside(const std::string& path, bool* nothingThere = nullptr);

  IRunFileSystem& fs_;
  TGalleryIndex index_;
  TSourceLooks looks_{fs_, index_};
  std::string folder_;  // with a trailing separator
  std::string root_;    // the folder with its links followed, with a trailing separator
  TGalleryIndex::TOpened opened_ = TGalleryIndex::TOpened::Unavailable;
  unsigned rewrite_ = 0;
  bool leftoversPossible_ = true;  // a killed run may have left temporary files
  std::set<std::string> cleaned_;  // folders cleared of left temporary files
  // Folders already found to lead into the gallery, every link followed:
  // a run puts thousands of files into a handful of folders.
  std::set<std::string, std::less<>> insideFolders_;
  std::string lastInside_;  // the last folder found inside: a re-run asks of it over and over
  bool journaling_ = false, journalBroken_ = false;
  std::string journalFolder_;
  TFolderFiles journal_;
  // By a hash of the path; sorted when seenSorted_.
  std::vector<std::pair<std::uint64_t, TSourceLook>> seen_;
  bool seenSorted_ = true;
  std::optional<TFileStamp> putStamp_;
  std::string lastOutside_;
  std::vector<std::pair<std::string, std::string>> keptAside_;
  std::optional<TLooksAhead> looksAhead_;
  // Last: the thread goes before the index and the rest it uses.
  std::future<TLooksAhead> ahead_;
};

}  // namespace zelvora
