#include "generation/GalleryIndex.h"

#include <algorithm>

#include <fcntl.h>
#include <sqlite3.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <filesystem>
#include <system_error>
#include <utility>

#include "util/PathUtils.h"

namespace zelvora {

namespace {

namespace fs = std::filesystem;

// Marks the file as ours ("Zelv"), and the layout of its tables. Version 2
// had no dates taken, version 3 no sources, version 4 no places; their
// indexes get the missing tables and are used on.
constexpr int kApplicationId = 0x5A656C76;
constexpr int kSchemaVersion = 6;
constexpr int kOldestSchema = 2;
// Records between commits: a killed run loses at most these, and makes
// their files again.
constexpr int kBatchSize = 256;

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
    " source_height INTEGER NOT NULL"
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
    ")";

// Kinds and the ways a date was found are stored by name, so that the file
// reads plainly and a value added later never changes the meaning of an
// old record.
template <typename T, std::size_t N>
using TNames = std::array<std::pair<T, const char*>, N>;

template <typename T, std::size_t N>
const char* NameOf(const TNames<T, N>& names, T value) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  return "";
}

template <typename T, std::size_t N>
std::optional<T> ValueNamed(const TNames<T, N>& names, std::string_view text) {
  for (const auto& [v, name] : names)
    if (text == name) return v;
  return std::nullopt;
}

constexpr TNames<TDateSource, 4> kDateSourceNames = {{
    {TDateSource::None, "none"},
    {TDateSource::Exif, "exif"},
    {TDateSource::FileName, "file name"},
    {TDateSource::FileTime, "file time"},
}};

constexpr TNames<TIndexKind, 11> kKindNames = {{
    {TIndexKind::Thumbnail, "thumbnail"},
    {TIndexKind::Thumbnail2x, "thumbnail 2x"},
    {TIndexKind::Copy, "copy"},
    {TIndexKind::Converted, "converted"},
    {TIndexKind::Reduced, "reduced"},
    {TIndexKind::DisplayCopy, "display copy"},
    {TIndexKind::Background, "background"},
    {TIndexKind::Page, "page"},
    {TIndexKind::List, "list"},
    {TIndexKind::Options, "options"},
    {TIndexKind::Support, "support"},
}};

// Kinds of contents are stored by their extension, which names each kind
// once.
std::optional<ImageKind> KindNamed(std::string_view extension) {
  for (int k = 0; k <= static_cast<int>(ImageKind::Other); ++k)
    if (ExtensionOfKind(static_cast<ImageKind>(k)) == extension) return static_cast<ImageKind>(k);
  return std::nullopt;
}

// A prepared statement that is finalized on every path.
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
  }
  ~TStatement() { sqlite3_finalize(statement_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  explicit operator bool() const { return statement_ != nullptr; }
  // Ready for the next use, keeping the compiled statement.
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  sqlite3_stmt* get() const { return statement_; }
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  void Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void BindBytes(int index, const std::string& bytes) {
    sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  void Bind(int index, double value) { sqlite3_bind_double(statement_, index, value); }
  double Real(int column) const { return sqlite3_column_double(statement_, column); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
  }
  // Valid until the statement steps on.
  std::string_view TextView(int column) const {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string_view();
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// The sources and places tables keep a look at a file in the same four
// columns: size, modification time, status change time and inode.
TSourceLook StoredLook(const TStatement& statement) {
  TSourceLook look;
  look.Stamp.Size = statement.Int(0);
  look.Stamp.ModifiedNs = statement.Int(1);
  look.ChangedNs = statement.Int(2);
  look.Inode = static_cast<std::uint64_t>(statement.Int(3));
  return look;
}
// Binds a look to the four parameters after the path's.
void BindLook(TStatement& statement, const TSourceLook& look) {
  statement.Bind(2, look.Stamp.Size);
  statement.Bind(3, look.Stamp.ModifiedNs);
  statement.Bind(4, look.ChangedNs);
  statement.Bind(5, static_cast<std::int64_t>(look.Inode));
}

// One integer from a pragma; nullopt when it cannot be read (not a
// database at all, or damaged).
std::optional<std::int64_t> PragmaValue(sqlite3* db, const char* sql) {
  TStatement statement(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  return statement.Int(0);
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

}  // namespace

// The statements a run uses over and over, compiled once per open.
struct TGalleryIndex::TStatements {
  explicit TStatements(sqlite3* db)
      : Find(db,
             "SELECT kind, size, modified_ns, source, source_size, source_modified_ns,"
             " source_content, fingerprint, width, height, source_width, source_height"
             " FROM files WHERE path = ?1"),
        Record(db,
               "INSERT OR REPLACE INTO files (path, kind, size, modified_ns, source,"
               " source_size, source_modified_ns, source_content, fingerprint, width, height,"
               " source_width, source_height)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
        Forget(db, "DELETE FROM files WHERE path = ?1"),
        RecordDate(db,
                   "INSERT OR REPLACE INTO taken_dates (source, size, modified_ns, shown,"
                   " sort_key, how) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
        FindSource(db,
                   "SELECT size, modified_ns, changed_ns, inode, content, kind, web_compatible"
                   " FROM sources WHERE source = ?1"),
        RecordSource(db,
                     "INSERT OR REPLACE INTO sources (source, size, modified_ns, changed_ns,"
                     " inode, content, kind, web_compatible)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
        RecordPlace(db,
                    "INSERT OR REPLACE INTO places (source, size, modified_ns, changed_ns,"
                    " inode, tells) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
        FindFolder(db, "SELECT state FROM folders WHERE folder = ?1 AND digest = ?2"),
        RecordFolder(db,
                     "INSERT OR REPLACE INTO folders (folder, digest, state) VALUES (?1, ?2, ?3)"),
        ForgetFolder(db, "DELETE FROM folders WHERE folder = ?1") {}
  bool Valid() const {
    return Find && Record && Forget && RecordDate && FindSource && RecordSource && RecordPlace &&
           FindFolder && RecordFolder && ForgetFolder;
  }
  TStatement Find, Record, Forget, RecordDate, FindSource, RecordSource, RecordPlace, FindFolder,
      RecordFolder, ForgetFolder;
};

bool TGalleryIndex::TPathKeys::count(std::uint64_t key) const {
  if (!sorted_) {
    std::sort(keys_.begin(), keys_.end());
    keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
    sorted_ = true;
  }
  return std::binary_search(keys_.begin(), keys_.end(), key);
}

TGalleryIndex::~TGalleryIndex() { Close(); }

void TGalleryIndex::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ && inTransaction_) Execute("COMMIT");
  CloseLocked();
}

void TGalleryIndex::Discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a file of the folder, removed while the folder is still this run's.
  const bool inFolder = lock_ >= 0 && db_ != nullptr;
  delete statements_;
  statements_ = nullptr;
  batched_ = 0;
  inTransaction_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (inFolder) {
    const std::string file = folder_ + std::string(kFileName);
    for (const char* suffix : {"", "-wal", "-shm"}) RemoveQuietly(file + suffix);
  }
  CloseLocked();
}

void TGalleryIndex::CloseLocked() {
  openedAsItIs_.clear();
  delete statements_;
  statements_ = nullptr;
  batched_ = 0;
  inTransaction_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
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
  const int lockHeld = lock_;
  lock_ = -1;  // the folder stays the run's until it ends
  CloseLocked();
  lock_ = lockHeld;
}

bool TGalleryIndex::Execute(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TGalleryIndex::InTransaction() {
  // Reads share the open transaction: a statement outside one takes and
  // drops the file's lock and looks at the file again, every time.
  if (!inTransaction_ && !Execute("BEGIN")) return false;
  inTransaction_ = true;
  return true;
}

bool TGalleryIndex::Batch() {
  if (batched_ >= kBatchSize) {
    if (!Execute("COMMIT")) return false;
    inTransaction_ = false;
    batched_ = 0;
  }
  if (!InTransaction()) return false;
  ++batched_;
  return true;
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

TGalleryIndex::TOpened TGalleryIndex::Open(const std::string& galleryFolder, TIndexPlace place) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string asItIs = std::exchange(openedAsItIs_, std::string());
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
  closedInOrder_ = false;
  touched_.clear();
  datesUsed_.clear();
  sourcesUsed_.clear();
  placesUsed_.clear();
  foldersUsed_.clear();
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
  const TOpened opened = OpenFile(file, folderName, opening);
  if (opened != TOpened::SetAside || opening == TOpening::AsItIs) return opened;

  // Not an index this program can read, or not this folder's: kept for a
  // look, never trusted.
  std::error_code ec;
  fs::rename(fs::path(file), fs::path(file + std::string(kSetAsideSuffix)), ec);
  if (ec) return TOpened::Unavailable;
  RemoveQuietly(file + "-wal");
  RemoveQuietly(file + "-shm");
  return OpenFile(file, folderName, opening) == TOpened::Created ? TOpened::SetAside
                                                                 : TOpened::Unavailable;
}

TGalleryIndex::TOpened TGalleryIndex::OpenFile(const std::string& file,
                                               const std::string& folderName, TOpening opening) {
  std::error_code ec;
  const bool existed = fs::exists(fs::path(file), ec);
  const bool asItIs = opening == TOpening::AsItIs;
  // Without SQLite's own lock on every call: the index takes its own.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  int code = sqlite3_open_v2(file.c_str(), &db_, asItIs ? flags : flags | SQLITE_OPEN_CREATE,
                             nullptr);
  auto give_up = [&](TOpened result) {
    delete statements_;
    statements_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return result;
  };
  if (code != SQLITE_OK)
    return give_up(IsUnusableHere(code) ? TOpened::Unavailable : TOpened::SetAside);
  sqlite3_extended_result_codes(db_, 1);
  // No shared-memory file beside it: the folder's lock already keeps other
  // runs out. The write-ahead log with NORMAL sync keeps every committed
  // batch through a crash of the program, and the file whole through a
  // power cut.
  if (!Execute("PRAGMA locking_mode=EXCLUSIVE")) return give_up(TOpened::Unavailable);
  if (file != ":memory:" && MayMap(file)) Execute(kMappedBytes);
  const std::optional<std::int64_t> application = PragmaValue(db_, "PRAGMA application_id");
  const std::optional<std::int64_t> version = PragmaValue(db_, "PRAGMA user_version");
  const std::optional<std::int64_t> tables =
      PragmaValue(db_, "SELECT count(*) FROM sqlite_master");
  if (!application || !version || !tables) {
    code = sqlite3_errcode(db_);
    return give_up(IsUnusableHere(code) ? TOpened::Unavailable : TOpened::SetAside);
  }
  const bool empty = *application == 0 && *version == 0 && *tables == 0;
  if (asItIs && (empty || *version != kSchemaVersion)) return give_up(TOpened::Unavailable);
  if (!empty) {
    if (*application != kApplicationId ||
        *version < kOldestSchema || *version > kSchemaVersion)
      return give_up(TOpened::SetAside);
    TStatement check(db_, "PRAGMA quick_check");
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW || check.Text(0) != "ok")
      return give_up(TOpened::SetAside);
    // An index copied in from another folder vouches for files it never saw.
    TStatement owner(db_, "SELECT folder FROM gallery");
    if (!owner || sqlite3_step(owner.get()) != SQLITE_ROW || owner.Text(0) != folderName)
      return give_up(TOpened::SetAside);
  }
  if (file != ":memory:" &&
      (!Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL")))
    return give_up(TOpened::Unavailable);
  if (!empty && *version < kSchemaVersion) {
    const std::string upgrade = std::string("BEGIN; ") + kSourceTablesSchema +
                                "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                "; COMMIT;";
    if (!Execute(upgrade.c_str())) return give_up(TOpened::Unavailable);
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
  if (!statements_->Valid()) return give_up(TOpened::Unavailable);
  if (empty) return TOpened::Created;
  return existed ? TOpened::Found : TOpened::Created;
}

std::string_view TGalleryIndex::Relative(std::string_view path) const {
  if (folder_.empty() || path.size() <= folder_.size() || path.compare(0, folder_.size(), folder_))
    return {};
  return path.substr(folder_.size());
}

template <typename TStatementType>
bool TGalleryIndex::WriteRow(TStatementType& statement,
                             const std::function<void(TStatementType&)>& bind) {
  if (!Batch()) {
    Fail();
    return false;
  }
  statement.Reset();
  bind(statement);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    Fail();
    return false;
  }
  statement.Reset();
  return true;
}

std::optional<TIndexRecord> TGalleryIndex::Find(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(path);
  if (!db_ || relative.empty() || !InTransaction()) return std::nullopt;
  TStatement& statement = statements_->Find;
  statement.Reset();
  statement.Bind(1, relative);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const std::optional<TIndexKind> kind = ValueNamed(kKindNames, statement.Text(0));
  if (!kind) return std::nullopt;
  TIndexRecord record;
  record.Kind = *kind;
  record.Path = path;
  record.File = {statement.Int(1), statement.Int(2)};
  record.Source = statement.Text(3);
  record.SourceStamp = {statement.Int(4), statement.Int(5),
                        static_cast<std::uint64_t>(statement.Int(6))};
  record.Fingerprint = statement.Text(7);
  record.Width = static_cast<int>(statement.Int(8));
  record.Height = static_cast<int>(statement.Int(9));
  record.SourceWidth = static_cast<int>(statement.Int(10));
  record.SourceHeight = static_cast<int>(statement.Int(11));
  statement.Reset();
  return record;
}

bool TGalleryIndex::Record(const TIndexRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(record.Path);
  if (!db_ || relative.empty()) return false;
  if (!Batch()) {
    Fail();
    return false;
  }
  TStatement& statement = statements_->Record;
  statement.Reset();
  statement.Bind(1, relative);
  statement.Bind(2, std::string(NameOf(kKindNames, record.Kind)));
  statement.Bind(3, record.File.Size);
  statement.Bind(4, record.File.ModifiedNs);
  statement.Bind(5, record.Source);
  statement.Bind(6, record.SourceStamp.Size);
  statement.Bind(7, record.SourceStamp.ModifiedNs);
  statement.Bind(8, static_cast<std::int64_t>(record.SourceStamp.Content));
  statement.Bind(9, record.Fingerprint);
  statement.Bind(10, std::int64_t{record.Width});
  statement.Bind(11, std::int64_t{record.Height});
  statement.Bind(12, std::int64_t{record.SourceWidth});
  statement.Bind(13, std::int64_t{record.SourceHeight});
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    Fail();
    return false;
  }
  statement.Reset();
  touched_.insert(PathKey(relative));
  return true;
}

bool TGalleryIndex::Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(path);
  if (!db_ || relative.empty()) return false;
  if (!Batch()) {
    Fail();
    return false;
  }
  TStatement& statement = statements_->Forget;
  statement.Reset();
  statement.Bind(1, relative);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) {
    Fail();
    return false;
  }
  statement.Reset();
  // Its row is gone: whether it was touched no longer matters.
  return true;
}

void TGalleryIndex::Keep(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(path);
  if (!relative.empty()) touched_.insert(PathKey(relative));
}

std::vector<std::string> TGalleryIndex::NotWrittenThisRun() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> paths;
  if (!db_) return paths;
  TStatement statement(db_, "SELECT path FROM files ORDER BY path");
  if (!statement) return paths;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    const std::string_view relative = statement.TextView(0);
    if (!touched_.count(PathKey(relative))) paths.push_back(folder_ + std::string(relative));
  }
  return paths;
}

void TGalleryIndex::ReadDates() {
  dates_.emplace();
  if (const std::optional<std::int64_t> rows =
          PragmaValue(db_, "SELECT count(*) FROM taken_dates"))
    dates_->reserve(static_cast<std::size_t>(*rows));
  TStatement all(db_, "SELECT size, modified_ns, shown, sort_key, how, source FROM taken_dates");
  while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
    const std::optional<TDateSource> how = ValueNamed(kDateSourceNames, all.Text(4));
    if (!how) continue;  // a way this program does not know: found again
    TDateEntry& entry = (*dates_)[PathKey(all.TextView(5))];
    entry.Stamp.Size = all.Int(0);
    entry.Stamp.ModifiedNs = all.Int(1);
    entry.Date = {all.Real(2), all.Real(3), *how};
  }
}

std::optional<TTakenDate> TGalleryIndex::FindTakenDate(const std::string& source,
                                                       const TFileStamp& stamp) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || source.empty() || !InTransaction()) return std::nullopt;
  if (!dates_) ReadDates();
  const std::uint64_t key = PathKey(source);
  const auto found = dates_->find(key);
  if (found == dates_->end() || found->second.Stamp.Size != stamp.Size ||
      found->second.Stamp.ModifiedNs != stamp.ModifiedNs)
    return std::nullopt;
  datesUsed_.insert(key);
  return found->second.Date;
}

bool TGalleryIndex::RecordTakenDate(const std::string& source, const TFileStamp& stamp,
                                    const TTakenDate& date) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || source.empty()) return false;
  const bool written = WriteRow<TStatement>(statements_->RecordDate, [&](TStatement& statement) {
    statement.Bind(1, source);
    statement.Bind(2, stamp.Size);
    statement.Bind(3, stamp.ModifiedNs);
    statement.Bind(4, date.Shown);
    statement.Bind(5, date.SortKey);
    statement.Bind(6, std::string(NameOf(kDateSourceNames, date.Source)));
  });
  if (!written) return false;
  const std::uint64_t key = PathKey(source);
  datesUsed_.insert(key);
  if (dates_) (*dates_)[key] = {stamp, date};
  return true;
}

void TGalleryIndex::ForgetOtherTakenDates() {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetOthers("taken_dates", datesUsed_);
}

void TGalleryIndex::ForgetOtherSources() {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetOthers("sources", sourcesUsed_);
}

void TGalleryIndex::ForgetOtherPlaces() {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetOthers("places", placesUsed_);
}

void TGalleryIndex::ReadPlaces() {
  places_.emplace();
  if (const std::optional<std::int64_t> rows = PragmaValue(db_, "SELECT count(*) FROM places"))
    places_->reserve(static_cast<std::size_t>(*rows));
  TStatement all(db_, "SELECT size, modified_ns, changed_ns, inode, tells, source FROM places");
  while (all && sqlite3_step(all.get()) == SQLITE_ROW)
    (*places_)[PathKey(all.TextView(5))] = {StoredLook(all), all.Int(4) != 0};
}

std::optional<bool> TGalleryIndex::FindPlace(const std::string& path, const TSourceLook& look) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || path.empty() || !InTransaction()) return std::nullopt;
  if (!places_) ReadPlaces();
  const std::uint64_t key = PathKey(path);
  const auto found = places_->find(key);
  if (found == places_->end() || !found->second.Look.SameEntry(look)) return std::nullopt;
  placesUsed_.insert(key);
  return found->second.Tells;
}

bool TGalleryIndex::RecordPlace(const std::string& path, const TSourceLook& look, bool tells) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || path.empty()) return false;
  const bool written = WriteRow<TStatement>(statements_->RecordPlace, [&](TStatement& statement) {
    statement.Bind(1, path);
    BindLook(statement, look);
    statement.Bind(6, std::int64_t{tells ? 1 : 0});
  });
  if (!written) return false;
  const std::uint64_t key = PathKey(path);
  placesUsed_.insert(key);
  if (places_) (*places_)[key] = {look, tells};
  return true;
}

void TGalleryIndex::ForgetOthers(const std::string& table, const TPathKeys& used,
                                 const std::string& key) {
  if (!db_ || !InTransaction()) return;
  std::vector<std::string> gone;
  {
    TStatement statement(db_, ("SELECT " + key + " FROM " + table).c_str());
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
      if (const std::string_view path = statement.TextView(0); !used.count(PathKey(path)))
        gone.emplace_back(path);
  }
  TStatement remove(db_, ("DELETE FROM " + table + " WHERE " + key + " = ?1").c_str());
  for (const std::string& source : gone) {
    if (!remove || !Batch()) return Fail();
    remove.Reset();
    remove.Bind(1, source);
    if (sqlite3_step(remove.get()) != SQLITE_DONE) return Fail();
  }
}

std::optional<TSourceRecord> TGalleryIndex::FindSource(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || source.empty() || !InTransaction()) return std::nullopt;
  TStatement& statement = statements_->FindSource;
  statement.Reset();
  statement.Bind(1, source);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  TSourceRecord record;
  record.Source = source;
  record.Look = StoredLook(statement);
  record.Look.Stamp.Content = static_cast<std::uint64_t>(statement.Int(4));
  const std::optional<ImageKind> kind = KindNamed(statement.Text(5));
  record.Contents.Kind = kind.value_or(ImageKind::Other);
  record.Contents.WebCompatible = statement.Int(6) != 0;
  statement.Reset();
  if (!kind) return std::nullopt;
  sourcesUsed_.insert(PathKey(source));
  return record;
}

void TGalleryIndex::KeepSource(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  sourcesUsed_.insert(PathKey(source));
}

bool TGalleryIndex::RecordSource(const TSourceRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || record.Source.empty()) return false;
  const bool written = WriteRow<TStatement>(statements_->RecordSource, [&](TStatement& statement) {
    statement.Bind(1, record.Source);
    BindLook(statement, record.Look);
    statement.Bind(6, static_cast<std::int64_t>(record.Look.Stamp.Content));
    statement.Bind(7, std::string(ExtensionOfKind(record.Contents.Kind)));
    statement.Bind(8, std::int64_t{record.Contents.WebCompatible ? 1 : 0});
  });
  if (written) sourcesUsed_.insert(PathKey(record.Source));
  return written;
}

std::optional<std::string> TGalleryIndex::FindFolderState(const std::string& folder,
                                                          const std::string& digest) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || folder.empty() || !InTransaction()) return std::nullopt;
  TStatement& statement = statements_->FindFolder;
  statement.Reset();
  statement.Bind(1, folder);
  statement.Bind(2, digest);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const void* bytes = sqlite3_column_blob(statement.get(), 0);
  std::string state(bytes ? static_cast<const char*>(bytes) : "",
                    static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0)));
  statement.Reset();
  foldersUsed_.insert(PathKey(folder));
  return state;
}

bool TGalleryIndex::PeekFolderState(const std::string& folder,
                                    const std::function<void(std::string_view state)>& read) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || folder.empty() || !InTransaction()) return false;
  TStatement statement(db_, "SELECT state FROM folders WHERE folder = ?1");
  statement.Bind(1, folder);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  const void* bytes = sqlite3_column_blob(statement.get(), 0);
  read(std::string_view(bytes ? static_cast<const char*>(bytes) : "",
                        static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 0))));
  return true;
}

bool TGalleryIndex::RecordFolderState(const std::string& folder, const std::string& digest,
                                      const std::string& state) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || folder.empty()) return false;
  const bool written = WriteRow<TStatement>(statements_->RecordFolder, [&](TStatement& statement) {
    statement.Bind(1, folder);
    statement.Bind(2, digest);
    statement.BindBytes(3, state);
  });
  if (written) foldersUsed_.insert(PathKey(folder));
  return written;
}

bool TGalleryIndex::ForgetFolderState(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_ || folder.empty()) return false;
  if (!WriteRow<TStatement>(statements_->ForgetFolder,
                            [&](TStatement& statement) { statement.Bind(1, folder); }))
    return false;
  // Committed at once: a state that is still there vouches that no run
  // has written into its folder since, not even one killed halfway.
  if (!Execute("COMMIT")) {
    Fail();
    return false;
  }
  inTransaction_ = false;
  batched_ = 0;
  return true;
}

void TGalleryIndex::ForgetOtherFolderStates() {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetOthers("folders", foldersUsed_, "folder");
}

}  // namespace zelvora
