#pragma once
// The gallery index: what earlier runs wrote into a gallery folder, kept in
// one SQLite file there, so that a run can leave alone a file that is still
// what it would write, resume after a stop, and tell the files that the
// gallery no longer uses; and the dates its pictures were taken, so that
// sorting them again opens only those that changed.
//
// Records are committed in batches (and at Close). A record names a file by
// its size and time as written, so an index left by a killed run vouches
// only for files that are whole: a file replaced after its record was
// committed no longer matches it. Rows are written behind the run, in the
// order recorded, on a thread of the index's own: a record costs the run
// a copy, and whatever else reads or changes the index waits for the rows
// still queued. A write the index cannot take lets it go, as before, a
// little later. Paths are kept relative to the gallery
// folder; a path outside it is never recorded. The index records the folder
// it belongs to: one copied into another folder is set aside. One run at a
// time holds it. Safe to use from several threads.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "gallery/TakenDate.h"
#include "generation/RunFileSystem.h"
#include "imaging/ImageKind.h"

struct sqlite3;

namespace zelvora {

namespace index_detail {
struct TStatements;
}  // namespace index_detail

// What a recorded file is; a file is up to date only as the same kind.
enum class TIndexKind {
  Thumbnail,
  Thumbnail2x,  // the thumbnail at twice the size, for sharp screens
  Copy,         // the picture's own bytes
  Converted,    // a picture browsers cannot show, written as JPEG
  Reduced,      // a large picture written smaller as JPEG
  DisplayCopy,  // a copy for the page, beside the published picture
  Background,   // the page background picture
  Page,
  List,         // ImageIndex.igl
  Options,      // GalleryOptions.gof
  Support,      // a stylesheet or script the pages load
};

// Where an index is kept.
enum class TIndexPlace {
  InFolder,  // the gallery folder's own file
  InMemory,  // nowhere: for tests, and where nothing may be kept
};

struct TIndexRecord {
  TIndexKind Kind = TIndexKind::Page;
  std::string Path;  // full path, inside the gallery folder
  TFileStamp File;   // as written
  // Picture files: the picture they are made of, the options that shaped
  // them, and the sizes the pages need without loading the picture.
  std::string Source;
  TFileStamp SourceStamp;
  std::string Fingerprint;
  int Width = 0, Height = 0;              // the file's picture
  int SourceWidth = 0, SourceHeight = 0;  // the picture as loaded
  // ContentHashOf the bytes written; empty where not known.
  std::string ContentHash;
};

// How a source file looked when a run last read it: what its directory
// entry said, the fingerprint of its content and the kind its bytes show.
struct TSourceRecord {
  std::string Source;  // full path
  TSourceLook Look;
  TContentsKind Contents;
};

class TGalleryIndex {
 public:
  static constexpr std::string_view kFileName = ".zelvora-index.sqlite";
  static constexpr std::string_view kSetAsideSuffix = ".damaged";

  enum class TOpened {
    Found,        // the folder's index, as an earlier run left it
    Created,      // there was none
    SetAside,     // the file there was damaged, foreign, newer or of another folder:
                  // renamed, a new one made
    Unavailable,  // no index can be kept here (read-only, no room)
    InUse,        // another run holds the index of this folder
    Locked,       // another program holds the index file locked: kept as it is, not used
  };

  TGalleryIndex() = default;
  ~TGalleryIndex();
  TGalleryIndex(const TGalleryIndex&) = delete;
  TGalleryIndex& operator=(const TGalleryIndex&) = delete;

  // Opens the index of galleryFolder (which must exist), or makes one.
  // Forgets what an earlier Open noted about written and kept files.
  TOpened Open(const std::string& galleryFolder, TIndexPlace place = TIndexPlace::InFolder);
  // Opens the index galleryFolder holds only when it is of this version
  // and this folder's, changing nothing: anything else (no index, a
  // damaged or older one, a folder another run holds) is left as it is,
  // for Open to deal with and tell. A run may do this ahead, on a thread of
  // its own, while it does other work. Until CheckAsItIs finds the whole
  // file sound, only PeekFolderState may be asked of it.
  bool OpenAsItIs(const std::string& galleryFolder);
  // Opens the index galleryFolder holds for reading only, when it is sound,
  // of this version and this folder's: nothing is written beside it, not
  // even a log. False, and nothing open, otherwise, and when another run
  // holds the folder or a killed run's log lies beside the file.
  bool OpenToRead(const std::string& galleryFolder);
  // Checks the whole file OpenAsItIs opened; a damaged one is let go,
  // unchanged. Open of the same folder then takes a sound one as it is.
  // Reads every page: the caller may look at the files PeekFolderState
  // names meanwhile.
  bool CheckAsItIs();
  // Commits what is recorded and lets the index go.
  void Close();
  // After Open found the index: whether the run that had it open last let
  // it go in order. One killed meanwhile leaves SQLite's log beside the
  // file, and may have left temporary files.
  bool ClosedInOrder() const { return closedInOrder_; }
  // After Open found the index: whether it came along with a gallery moved
  // or copied here, and was taken over for this folder.
  bool Adopted() const { return adopted_; }
  // Whether this run holds the folder's lock: no other run writes there.
  bool HoldsFolder() const { return lock_ >= 0; }
  // Lets the index go and removes its file, and puts back the file this
  // Open set aside: what a run that made it and then wrote nothing leaves
  // behind.
  void Discard();
  bool IsOpen() const;

  // The record of the file at path; nullopt when there is none.
  std::optional<TIndexRecord> Find(const std::string& path);
  // Records a file this run wrote, replacing an earlier record of the path.
  // The Record and Forget calls return whether the row was taken; it is
  // written behind the run.
  bool Record(const TIndexRecord& record);
  // Drops the record of path: its file is about to change, or is gone.
  bool Forget(const std::string& path);
  // Notes that this run uses the recorded file at path as it is.
  void Keep(const std::string& path);

  // Full paths of the recorded files that this run neither recorded nor
  // kept, in path order.
  std::vector<std::string> NotWrittenThisRun();

  // The date a picture was taken, as an earlier run read it from the
  // source at this full path while it had this size and time (its
  // Content is not looked at); nullopt when unknown or changed since.
  std::optional<TTakenDate> FindTakenDate(const std::string& source, const TFileStamp& stamp);
  bool RecordTakenDate(const std::string& source, const TFileStamp& stamp, const TTakenDate& date);
  // Drops the dates of sources this run neither found nor recorded.
  void ForgetOtherTakenDates();

  // The source at this full path as a run last read it; nullopt when
  // never read.
  std::optional<TSourceRecord> FindSource(const std::string& source);
  bool RecordSource(const TSourceRecord& record);
  // Notes that this run still uses what the index knows of the source,
  // unchanged, without asking for it.
  void KeepSource(const std::string& source);
  // Drops the records of sources this run neither found nor recorded.
  void ForgetOtherSources();

  // Whether the file at this full path tells where it was taken, as a run
  // read it while it looked as it does now; nullopt when unknown.
  std::optional<bool> FindPlace(const std::string& path, const TSourceLook& look);
  bool RecordPlace(const std::string& path, const TSourceLook& look, bool tells);
  void ForgetOtherPlaces();

  // What a run left of the gallery folder at this full path (FolderState.h),
  // when it was made of input with this digest; nullopt otherwise.
  std::optional<std::string> FindFolderState(const std::string& folder,
                                             const std::string& digest);
  bool RecordFolderState(const std::string& folder, const std::string& digest,
                         const std::string& state);
  // Calls read with the state kept for the folder, whatever input it was
  // made of, as the index holds it (not copied, a large gallery's state
  // being large); not noted as found. False when there is none.
  bool PeekFolderState(const std::string& folder,
                       const std::function<void(std::string_view state)>& read);
  // Before a folder's files change: its state no longer holds.
  bool ForgetFolderState(const std::string& folder);
  // Drops the states of folders this run neither found nor recorded.
  void ForgetOtherFolderStates();

  // The publish record (GalleryIndexPublished.cpp): what publishing sent to
  // a target, named by its address without a password, by path relative to
  // the gallery folder ("/" between folders). Each call is committed at
  // once, so that a publish killed half-way knows what arrived.
  struct TPublishedFile {
    std::int64_t Size = 0;
    std::string ContentHash;
  };
  std::unordered_map<std::string, TPublishedFile> PublishedTo(const std::string& target);
  bool RecordPublished(const std::string& target, const std::string& path,
                       const TPublishedFile& file);
  bool ForgetPublished(const std::string& target, const std::string& path);
  // Many changes in one transaction: each of record set, each of forget removed.
  bool UpdatePublished(const std::string& target,
                       const std::vector<std::pair<std::string, TPublishedFile>>& record,
                       const std::vector<std::string>& forget);
  // The content hashes runs noted for the files they wrote, by relative
  // path, with the size and time each file had then.
  struct TWrittenHash {
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::string ContentHash;
  };
  std::unordered_map<std::string, TWrittenHash> WrittenContentHashes();

  // A path's 64-bit hash, as the run notes the paths it has met.
  static std::uint64_t PathKey(std::string_view path) {
    return std::hash<std::string_view>{}(path);
  }

 private:
  using TStatements = index_detail::TStatements;
  // How far opening may change what it finds.
  enum class TOpening {
    MayChange,  // make a missing index, upgrade an older one
    AsItIs,     // open only a sound index of this version, changing nothing
    ReadOnly,   // AsItIs, checked whole, and never written to
  };
  // The folder opened ahead, once that is done; empty when none was.
  TOpened OpenLocked(const std::string& galleryFolder, TIndexPlace place, TOpening opening);
  TOpened OpenFile(const std::string& file, const std::string& folderName, TOpening opening);
  bool Prepare();
  bool CheckedWhole();  // PRAGMA quick_check
  bool Execute(const char* sql);
  // Commits the open batch when it is full; starts one when none is open.
  bool Batch();
  // Starts a transaction when none is open.
  bool InTransaction();
  // Commits the open batch, so that the next write is on the disk at once.
  bool CommitBatch();
  // Path relative to the folder, a view into path; empty when outside.
  std::string_view Relative(std::string_view path) const;
  // Lets the database go, and keeps the folder's lock.
  void CloseDatabaseLocked();
  // Lets the database and the folder's lock go.
  void CloseLocked();
  void Fail();  // after a failed statement: the index is no longer used
  // Rows waiting to be written, in the order they were recorded.
  struct TForgetRow {
    std::string Path;
  };
  struct TDateRow {
    std::string Source;
    TFileStamp Stamp;
    TTakenDate Date;
  };
  struct TPlaceRow {
    std::string Path;
    TSourceLook Look;
    bool Tells = false;
  };
  using TRow = std::variant<TIndexRecord, TForgetRow, TDateRow, TSourceRecord, TPlaceRow>;
  // Under mutex_: queues a row, and wakes the writer when enough wait.
  void Queue(TRow row, std::unique_lock<std::mutex>& lock);
  // Under mutex_: waits for the writer to finish its batch and writes the
  // rows still queued. The database is then the caller's until it lets
  // mutex_ go. False when the index is no longer open.
  bool UseDatabase(std::unique_lock<std::mutex>& lock);
  bool WriteRows(const std::vector<TRow>& rows);  // false when a write failed
  bool WriteRowNow(const TRow& row);
  void WriteBehind();  // the writer thread
  void StopWriter();
  // Steps a write statement after bind, in the open batch; false when it
  // fails (the caller lets the index go).
  template <typename TStatementType>
  bool WriteRow(TStatementType& statement, const std::function<void(TStatementType&)>& bind);
  // Paths by a 64-bit hash, noted one by one during a run and looked up
  // at its end, once for every row of a table: an open-addressing set, so
  // that neither noting nor looking up costs an allocation or a sort.
  class TPathKeys {
   public:
    void insert(std::uint64_t key);
    void clear() {
      slots_.clear();
      used_ = 0;
    }
    bool count(std::uint64_t key) const;

   private:
    // 0 marks a free slot; the key 0 is kept as 1 (a shared hash can only
    // keep a file, never remove one).
    static std::uint64_t Stored(std::uint64_t key) { return key ? key : 1; }
    std::size_t SlotOf(std::uint64_t stored) const;
    std::vector<std::uint64_t> slots_;  // a power of two, at most three quarters used
    std::size_t used_ = 0;
  };
  // Which keys a table may hold a row for. Only where the table was empty
  // when the index was opened (a new gallery) does it answer "no": then
  // every row is one this run wrote, and a first run asks the database
  // only of those. A Bloom filter: a wrong "may" costs a lookup, never an
  // answer.
  class TRowFilter {
   public:
    void Reset(bool tableEmpty) { bits_.assign(tableEmpty ? kBits / 64 : 0, 0); }
    void Add(std::uint64_t key);
    bool MayHold(std::uint64_t key) const;

   private:
    static constexpr std::uint32_t kBits = 1u << 22;  // 512 KiB
    static constexpr int kProbes = 3;
    static std::uint32_t Bit(std::uint64_t key, int probe);
    std::vector<std::uint64_t> bits_;
  };
  void ForgetOthers(const std::string& table, const TPathKeys& used,
                    const std::string& key = "source");
  // A run asks for the date and the place of nearly every picture: each
  // table is read whole at the first question, by a 64-bit hash of the
  // path. A hash two paths share cannot mislead: an answer also needs the
  // file's size and time (for places its inode and change time too).
  struct TDateEntry {
    TFileStamp Stamp;  // size and modification time
    TTakenDate Date;
  };
  struct TPlaceEntry {
    TSourceLook Look;
    bool Tells = false;
  };
  void ReadDates();
  void ReadPlaces();

  // Guards everything here. The database itself is the writer thread's
  // while writerBusy_, and otherwise that of whoever holds mutex_.
  mutable std::mutex mutex_;
  std::vector<TRow> queued_;
  std::thread writer_;  // started at the first row queued
  std::condition_variable rowsQueued_, writerIdle_;
  bool writerBusy_ = false;
  bool stopWriter_ = false;
  std::string openedAsItIs_;   // the folder OpenAsItIs opened, until checked
  std::string checkedAsItIs_;  // and once CheckAsItIs found it sound, until Open takes it
  sqlite3* db_ = nullptr;
  TStatements* statements_ = nullptr;
  int batched_ = 0;             // writes in the open transaction
  bool inTransaction_ = false;
  bool closedInOrder_ = false;  // no log was left beside the file
  bool adopted_ = false;        // taken over from the folder it came from
  int lock_ = -1;  // the gallery folder, locked while the index is open
  std::string folder_;              // with a trailing separator
  std::string setAside_;            // where Open put the file it could not trust
  // Paths by a 64-bit hash, to keep a run over 100,000 pictures small: two
  // paths sharing one can only make a file of an earlier run look used, so
  // that it is kept, never that a used one goes.
  TPathKeys touched_;      // relative paths recorded or kept this run
  TPathKeys datesUsed_;    // sources whose dates this run found or recorded
  TPathKeys sourcesUsed_;  // sources this run found or recorded
  TPathKeys placesUsed_;   // files whose places this run found or recorded
  TPathKeys foldersUsed_;  // folders whose states this run found or recorded
  TRowFilter fileRows_;    // by relative path
  TRowFilter sourceRows_;  // by source path
  std::optional<std::unordered_map<std::uint64_t, TDateEntry>> dates_;    // once read
  std::optional<std::unordered_map<std::uint64_t, TPlaceEntry>> places_;  // once read
};

}  // namespace zelvora
