// The gallery index's file: opening it (checked whole, set aside when it
// cannot be trusted, upgraded from an older layout), and letting it go.

#include "generation/GalleryIndex.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "generation/GalleryIndexSql.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

namespace fs = std::filesystem;
using index_detail::PragmaValue;
using index_detail::TStatement;

// Marks the file as ours ("Zelv"), and the layout of its tables. Version 2
// had no dates taken, version 3 no sources, version 4 no places, version 6
// no content hashes and no publish record; their indexes get what is
// missing and are used on.
constexpr int kApplicationId = 0x5A656C76;
constexpr int kSchemaVersion = 7;
constexpr int kOldestSchema = 2;

constexpr const char* kSchema =
    "CREATE TABLE files ("
    " path TEXT PRIMARY KEY,"
    " kind TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " modified_ns INTEGER NOT NULL,"
    " source TEXT NOT NULL,"
    " source_size INTEGER NOT NULL,"
    " source_modified_ns INTEGER NOT NULL,"
    " source_content INTEGER NOT NULL,"
    " fingerprint TEXT NOT NULL,"
    " width INTEGER NOT NULL,"
    " height INTEGER NOT NULL,"
    " source_width INTEGER NOT NULL,"
    " source_height INTEGER NOT NULL,"
    // ContentHashOf what was written; '' where not known.
    " content_hash TEXT NOT NULL DEFAULT ''"
    ") WITHOUT ROWID; "
    "CREATE TABLE gallery (folder TEXT NOT NULL); ";
// What sorting by date and the albums' date ranges read from every source:
// kept so that an unchanged picture is not opened again.
constexpr const char* kSourceTablesSchema =
    "CREATE TABLE IF NOT EXISTS taken_dates ("
    " source TEXT PRIMARY KEY,"
    " size INTEGER NOT NULL,"
    " modified_ns INTEGER NOT NULL,"
    " shown REAL NOT NULL,"
    " sort_key REAL NOT NULL,"
    " how TEXT NOT NULL"
    ") WITHOUT ROWID; "
    // How each source looked when it was last read: a source whose size,
    // times and inode are unchanged is not read again for its fingerprint
    // and kind.
    "CREATE TABLE IF NOT EXISTS sources ("
    " source TEXT PRIMARY KEY,"
    " size INTEGER NOT NULL,"
    " modified_ns INTEGER NOT NULL,"
    " changed_ns INTEGER NOT NULL,"
    " inode INTEGER NOT NULL,"
    " content INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " web_compatible INTEGER NOT NULL"
    ") WITHOUT ROWID; "
    // Whether each published picture tells where it was taken, as it was
    // when last read.
    "CREATE TABLE IF NOT EXISTS places ("
    " source TEXT PRIMARY KEY,"
    " size INTEGER NOT NULL,"
    " modified_ns INTEGER NOT NULL,"
    " changed_ns INTEGER NOT NULL,"
    " inode INTEGER NOT NULL,"
    " tells INTEGER NOT NULL"
    ") WITHOUT ROWID; "
    // What a run left of each finished folder, and the digest of the input
    // it was made of.
    "CREATE TABLE IF NOT EXISTS folders ("
    " folder TEXT PRIMARY KEY,"
    " digest TEXT NOT NULL,"
    " state BLOB NOT NULL"
    "); "
    // What publishing has sent to each target (its address without a
    // password): the remote path, with the size and content hash sent.
    "CREATE TABLE IF NOT EXISTS published ("
    " target TEXT NOT NULL,"
    " path TEXT NOT NULL,"
    " size INTEGER NOT NULL,"
    " content_hash TEXT NOT NULL,"
    " PRIMARY KEY (target, path)"
    ") WITHOUT ROWID";
// What version 6 and older lack in the tables they share with version 7.
constexpr const char* kContentHashColumn =
    "ALTER TABLE files ADD COLUMN content_hash TEXT NOT NULL DEFAULT ''; ";

// Another program holds the file: it is neither used nor set aside.
bool IsLockedElsewhere(int code) {
  code &= 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A failure of the place, not of the file: the index cannot be kept here.
bool IsUnusableHere(int code) {
  code &= 0xFF;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_CANTOPEN ||
         code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_IOERR ||
         code == SQLITE_FULL;
}

std::string CanonicalFolder(const std::string& folder) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(fs::path(folder), ec);
  return ec ? folder : canonical.string();
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(fs::path(path), ec);
}

// SQLite keeps a log beside the file while a connection has it open, and
// removes it when the connection closes in order.
// The file as SQLite's address of a file that does not change.
std::string ImmutableUri(const std::string& file) {
  std::string uri = "file:";
  for (const char c : file) {
    if (c == '?' || c == '#' || c == '%') {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[c & 15];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

bool HasLog(const std::string& file) {
  struct stat info {};
  return ::lstat((file + "-wal").c_str(), &info) == 0;
}

// How much of the file SQLite reads through a memory map rather than by
// copying each page: all of a gallery of a few thousand pictures, and a
// bounded share of the memory of a larger one.
constexpr const char* kMappedBytes = "PRAGMA mmap_size=4194304";

// Whether the file lies on a local disk of the kinds Linux keeps itself.
// Read through a map, a file whose medium fails or goes away ends the
// program instead of failing a read, so a network share or a removable
// stick is read page by page.
bool MayMap(const std::string& file) {
  struct statfs info {};
  if (::statfs(file.c_str(), &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Whether two spellings name one folder.
bool SameFolder(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether the index records files, and every one lies in folder (with its
// separator) as a regular file of the recorded size and time.
bool RecordedFilesAreHere(sqlite3* db, const std::string& folder) {
  TStatement files(db, "SELECT path, size, modified_ns FROM files");
  if (!files) return false;
  std::string path;
  int code, found = 0;
  while ((code = sqlite3_step(files.get())) == SQLITE_ROW) {
    ++found;
    path.assign(folder).append(files.TextView(0));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != files.Int(1) ||
        std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec != files.Int(2))
      return false;
  }
  return code == SQLITE_DONE && found > 0;
}

}  // namespace

TGalleryIndex::~TGalleryIndex() {
  StopWriter();
  Close();
}

void TGalleryIndex::Close() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (UseDatabase(lock) && inTransaction_) Execute("COMMIT");
  CloseLocked();
}

void TGalleryIndex::Discard() {
  std::unique_lock<std::mutex> lock(mutex_);
  writerIdle_.wait(lock, [&] { return !writerBusy_; });
  // Only a file of the folder, removed while the folder is still this run's.
  const bool inFolder = lock_ >= 0 && db_ != nullptr;
  CloseDatabaseLocked();
  if (inFolder) {
    const std::string file = folder_ + std::string(kFileName);
    for (const char* suffix : {"", "-wal", "-shm"}) RemoveQuietly(file + suffix);
    // What this opening set aside goes back: the folder is as it was.
    if (!setAside_.empty()) {
      std::error_code ec;
      fs::rename(fs::path(setAside_), fs::path(file), ec);
      if (!ec && HasLog(setAside_))
        fs::rename(fs::path(setAside_ + "-wal"), fs::path(file + "-wal"), ec);
    }
  }
  setAside_.clear();
  CloseLocked();
}

void TGalleryIndex::CloseDatabaseLocked() {
  openedAsItIs_.clear();
  checkedAsItIs_.clear();
  queued_.clear();
  delete statements_;
  statements_ = nullptr;
  batched_ = 0;
  inTransaction_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void TGalleryIndex::CloseLocked() {
  CloseDatabaseLocked();
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

bool TGalleryIndex::IsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return db_ != nullptr;
}

void TGalleryIndex::Fail() {
  // A write the index could not take leaves it as it was before that
  // batch; the run goes on without it and makes what it cannot vouch for.
  CloseDatabaseLocked();  // the folder stays the run's until it ends
}

bool TGalleryIndex::OpenAsItIs(const std::string& galleryFolder) {
  Close();
  std::lock_guard<std::mutex> lock(mutex_);
  if (OpenLocked(galleryFolder, TIndexPlace::InFolder, TOpening::AsItIs) != TOpened::Found) {
    CloseLocked();
    return false;
  }
  openedAsItIs_ = galleryFolder;
  return true;
}

bool TGalleryIndex::OpenToRead(const std::string& galleryFolder) {
  Close();
  std::lock_guard<std::mutex> lock(mutex_);
  if (OpenLocked(galleryFolder, TIndexPlace::InFolder, TOpening::ReadOnly) != TOpened::Found) {
    CloseLocked();
    return false;
  }
  return true;
}

bool TGalleryIndex::CheckAsItIs() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (openedAsItIs_.empty() || !UseDatabase(lock)) return false;
  if (!CheckedWhole()) {
    CloseLocked();
    return false;
  }
  checkedAsItIs_ = std::exchange(openedAsItIs_, std::string());
  return true;
}

bool TGalleryIndex::CheckedWhole() {
  TStatement check(db_, "PRAGMA quick_check");
  return check && sqlite3_step(check.get()) == SQLITE_ROW && check.Text(0) == "ok";
}

TGalleryIndex::TOpened TGalleryIndex::Open(const std::string& galleryFolder, TIndexPlace place) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string asItIs = std::exchange(checkedAsItIs_, std::string());
    if (db_ && !asItIs.empty() && place == TIndexPlace::InFolder &&
        SameFolder(asItIs, galleryFolder)) {
      // Paths are kept relative to the folder as the run spells it.
      folder_ = IncludeTrailingBackslash(galleryFolder);
      return TOpened::Found;
    }
  }
  Close();
  std::lock_guard<std::mutex> lock(mutex_);
  return OpenLocked(galleryFolder, place, TOpening::MayChange);
}

TGalleryIndex::TOpened TGalleryIndex::OpenLocked(const std::string& galleryFolder,
                                                 TIndexPlace place, TOpening opening) {
  folder_ = IncludeTrailingBackslash(galleryFolder);
  setAside_.clear();
  closedInOrder_ = false;
  adopted_ = false;
  touched_.clear();
  datesUsed_.clear();
  sourcesUsed_.clear();
  placesUsed_.clear();
  foldersUsed_.clear();
  fileRows_.Reset(false);
  sourceRows_.Reset(false);
  dates_.reset();
  places_.reset();
  if (place == TIndexPlace::InMemory) {
    const TOpened opened = OpenFile(":memory:", std::string(), opening);
    return opened == TOpened::SetAside ? TOpened::Unavailable : opened;
  }
  // One run at a time per folder: the lock lives as long as the index is
  // the run's, and the system drops it when a run is killed.
  lock_ = ::open(galleryFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(lock_);
    lock_ = -1;
    if (busy) return TOpened::InUse;
  }
  const std::string file = folder_ + std::string(kFileName);
  const std::string folderName = CanonicalFolder(galleryFolder);
  closedInOrder_ = !HasLog(file);
  // Read as it is, the file must be whole without the log SQLite would
  // have to replay.
  if (opening == TOpening::ReadOnly && !closedInOrder_) return TOpened::Unavailable;
  const TOpened opened = OpenFile(file, folderName, opening);
  if (opened != TOpened::SetAside || opening != TOpening::MayChange) return opened;

  // Not an index this program can read, or not this folder's: kept for a
  // look, never trusted. Under a name of its own, with its log: one set
  // aside before stays, and a run that ends before writing puts it back.
  std::error_code ec;
  std::string aside = file + std::string(kSetAsideSuffix);
  for (int n = 2; fs::exists(fs::symlink_status(fs::path(aside), ec)) && n < 100; ++n)
    aside = file + std::string(kSetAsideSuffix) + "-" + std::to_string(n);
  fs::rename(fs::path(file), fs::path(aside), ec);
  if (ec) return TOpened::Unavailable;
  setAside_ = aside;
  if (HasLog(file)) fs::rename(fs::path(file + "-wal"), fs::path(aside + "-wal"), ec);
  RemoveQuietly(file + "-wal");
  RemoveQuietly(file + "-shm");
  return OpenFile(file, folderName, opening) == TOpened::Created ? TOpened::SetAside
                                                                 : TOpened::Unavailable;
}

TGalleryIndex::TOpened TGalleryIndex::OpenFile(const std::string& file,
                                               const std::string& folderName, TOpening opening) {
  std::error_code ec;
  const bool existed = fs::exists(fs::path(file), ec);
  const bool readOnly = opening == TOpening::ReadOnly;
  const bool asItIs = opening == TOpening::AsItIs || readOnly;
  // Without SQLite's own lock on every call: the index takes its own.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  // Read only, the file is taken as one that does not change: SQLite then
  // makes neither a log nor a lock file beside it.
  int code = readOnly ? sqlite3_open_v2(ImmutableUri(file).c_str(), &db_,
                                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                        nullptr)
                      : sqlite3_open_v2(file.c_str(), &db_,
                                        asItIs ? flags : flags | SQLITE_OPEN_CREATE, nullptr);
  auto give_up = [&](TOpened result) {
    CloseDatabaseLocked();
    return result;
  };
  if (code != SQLITE_OK)
    return give_up(IsLockedElsewhere(code) ? TOpened::Locked
                   : IsUnusableHere(code)  ? TOpened::Unavailable
                                           : TOpened::SetAside);
  sqlite3_extended_result_codes(db_, 1);
  // No shared-memory file beside it: the folder's lock already keeps other
  // runs out. The write-ahead log with NORMAL sync keeps every committed
  // batch through a crash of the program, and the file whole through a
  // power cut.
  if (!readOnly && !Execute("PRAGMA locking_mode=EXCLUSIVE")) return give_up(TOpened::Unavailable);
  if (file != ":memory:" && MayMap(file)) Execute(kMappedBytes);
  const std::optional<std::int64_t> application = PragmaValue(db_, "PRAGMA application_id");
  const std::optional<std::int64_t> version = PragmaValue(db_, "PRAGMA user_version");
  const std::optional<std::int64_t> tables =
      PragmaValue(db_, "SELECT count(*) FROM sqlite_master");
  if (!application || !version || !tables) {
    code = sqlite3_errcode(db_);
    return give_up(IsLockedElsewhere(code) ? TOpened::Locked
                   : IsUnusableHere(code)  ? TOpened::Unavailable
                                           : TOpened::SetAside);
  }
  const bool empty = *application == 0 && *version == 0 && *tables == 0;
  if (asItIs && (empty || *version != kSchemaVersion)) return give_up(TOpened::Unavailable);
  bool movedHere = false;
  if (!empty) {
    if (*application != kApplicationId ||
        *version < kOldestSchema || *version > kSchemaVersion)
      return give_up(TOpened::SetAside);
    // Opened as it is, the file is checked whole later (CheckAsItIs).
    if ((!asItIs || readOnly) && !CheckedWhole()) return give_up(TOpened::SetAside);
    // An index copied in from another folder vouches for files it never
    // saw; one that came along with its gallery (moved, or copied whole
    // with its times) finds every file it recorded here as recorded, and
    // is this folder's from now on.
    TStatement owner(db_, "SELECT folder FROM gallery");
    if (!owner || sqlite3_step(owner.get()) != SQLITE_ROW) return give_up(TOpened::SetAside);
    movedHere = owner.Text(0) != folderName;
    if (movedHere && (asItIs || !RecordedFilesAreHere(db_, folder_)))
      return give_up(TOpened::SetAside);
  }
  if (readOnly) {
    statements_ = new TStatements(db_);
    return statements_->Valid() ? TOpened::Found : give_up(TOpened::Unavailable);
  }
  if (file != ":memory:" &&
      (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL")))
    return give_up(IsLockedElsewhere(sqlite3_errcode(db_)) ? TOpened::Locked
                                                            : TOpened::Unavailable);
  if (!empty && *version < kSchemaVersion) {
    const bool hasContentHash =
        PragmaValue(db_, "SELECT count(*) FROM pragma_table_info('files')"
                         " WHERE name = 'content_hash'")
            .value_or(0) > 0;
    const std::string upgrade = std::string("BEGIN; ") +
                                (hasContentHash ? "" : kContentHashColumn) + kSourceTablesSchema +
                                "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                "; COMMIT;";
    if (!Execute(upgrade.c_str())) return give_up(TOpened::Unavailable);
  }
  if (movedHere) {
    TStatement move(db_, "UPDATE gallery SET folder = ?1");
    if (!move) return give_up(TOpened::Unavailable);
    move.Bind(1, folderName);
    if (sqlite3_step(move.get()) != SQLITE_DONE) return give_up(TOpened::Unavailable);
  }
  if (empty) {
    const std::string setup = std::string("BEGIN; ") + kSchema + kSourceTablesSchema +
                              "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                              "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";";
    if (!Execute(setup.c_str())) return give_up(TOpened::Unavailable);
    TStatement insert(db_, "INSERT INTO gallery (folder) VALUES (?1)");
    if (!insert) return give_up(TOpened::Unavailable);
    insert.Bind(1, folderName);
    if (sqlite3_step(insert.get()) != SQLITE_DONE || !Execute("COMMIT"))
      return give_up(TOpened::Unavailable);
  }
  statements_ = new TStatements(db_);
  if (!statements_->Valid() && !asItIs) {
    // A sound index that lacks a table of its own version (dropped by a
    // tool) gets it again; one that lacks its record of files is no index.
    delete statements_;
    statements_ = nullptr;
    if (!Execute(kSourceTablesSchema)) return give_up(TOpened::SetAside);
    statements_ = new TStatements(db_);
    if (!statements_->Valid()) return give_up(TOpened::SetAside);
  }
  if (!statements_->Valid()) return give_up(TOpened::Unavailable);
  fileRows_.Reset(empty);
  sourceRows_.Reset(empty);
  if (empty) return TOpened::Created;
  adopted_ = movedHere;
  return existed ? TOpened::Found : TOpened::Created;
}

}  // namespace zelvora
