// The gallery index's records: files, dates taken, sources, places and
// folder states, and what a run no longer uses of them.

#include "generation/GalleryIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "generation/GalleryIndexSql.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

using index_detail::PragmaValue;
using index_detail::TStatement;

// Records between commits: a killed run loses at most these, and makes
// their files again.
constexpr int kBatchSize = 256;

// Kinds and the ways a date was found are stored by name, so that the file
// reads plainly and a value added later never changes the meaning of an
// old record.
template <typename T, std::size_t N>
using TNames = std::array<std::pair<T, const char*>, N>;

// Scans the table in order; a value it does not hold gives an empty name.
template <typename T, std::size_t N>
const char* NameOf(const TNames<T, N>& names, T value) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  return "";
}

// Text matching no name gives nullopt, and callers then treat the row as absent.
template <typename T, std::size_t N>
std::optional<T> ValueNamed(const TNames<T, N>& names, std::string_view text) {
  for (const auto& [v, name] : names)
    if (text == name) return v;
  return std::nullopt;
}

// These names are what the database holds: renaming one makes older rows with it unreadable, and
// they are skipped.
constexpr TNames<TDateSource, 5> kDateSourceNames = {{
    {TDateSource::None, "none"},
    {TDateSource::Exif, "exif"},
    {TDateSource::FileName, "file name"},
    {TDateSource::FileTime, "file time"},
    {TDateSource::Container, "container"},
}};

// A row with a kind missing here makes Find return nullopt.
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
  // Tries each ImageKind from 0 through Other; an unknown extension makes FindSource treat its row
  // as absent.
  for (int k = 0; k <= static_cast<int>(ImageKind::Other); ++k)
    if (ExtensionOfKind(static_cast<ImageKind>(k)) == extension) return static_cast<ImageKind>(k);
  return std::nullopt;
}

// The sources and places tables keep a look at a file in the same four
// columns: size, modification time, status change time and inode.
TSourceLook StoredLook(const TStatement& statement) {
  // Columns 0 to 3 only; the content value is left out, and FindSource reads it from column 4.
  TSourceLook look;
  look.Stamp.Size = statement.Int(0);
  look.Stamp.ModifiedNs = statement.Int(1);
  look.ChangedNs = statement.Int(2);
  look.Inode = static_cast<std::uint64_t>(statement.Int(3));
  return look;
}
// Binds a look to the four parameters after the path's.
void BindLook(TStatement& statement, const TSourceLook& look) {
  // Parameter 1 is always the path, so the look fills 2 to 5.
  statement.Bind(2, look.Stamp.Size);
  statement.Bind(3, look.Stamp.ModifiedNs);
  statement.Bind(4, look.ChangedNs);
  statement.Bind(5, static_cast<std::int64_t>(look.Inode));
}

}  // namespace

// Linear probing over a power-of-two table (64, then doubling), where a zero slot is empty;
// returns the slot holding stored or the first empty one after its start.
std::size_t TGalleryIndex::TPathKeys::SlotOf(std::uint64_t stored) const {
  // The key is a hash already; its upper bits spread keys that differ low.
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(stored ^ (stored >> 29)) & mask;
  while (slots_[slot] != 0 && slots_[slot] != stored) slot = (slot + 1) & mask;
  return slot;
}

void TGalleryIndex::TPathKeys::insert(std::uint64_t key) {
  // Grows before the load passes three quarters: 64 slots hold 48 keys, and the 49th doubles them
  // to 128. An empty table grows to 64 on its first insert.
  if (4 * (used_ + 1) > 3 * slots_.size()) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, 2 * slots_.size()), 0);
    old.swap(slots_);
    // Every kept key is placed again, as its slot depends on the new mask.
    for (const std::uint64_t stored : old)
      if (stored) slots_[SlotOf(stored)] = stored;
  }
  const std::uint64_t stored = Stored(key);
  std::uint64_t& slot = slots_[SlotOf(stored)];
  // A key already present is left as is, so used_ counts distinct keys.
  if (slot == 0) {
    slot = stored;
    ++used_;
  }
}

bool TGalleryIndex::TPathKeys::count(std::uint64_t key) const {
  // An empty table is never probed, as its mask would be size minus one of zero.
  return !slots_.empty() && slots_[SlotOf(Stored(key))] != 0;
}

std::uint32_t TGalleryIndex::TRowFilter::Bit(std::uint64_t key, int probe) {
  // Probes spaced by the key's upper half, from its lower half.
  const auto low = static_cast<std::uint32_t>(key), high = static_cast<std::uint32_t>(key >> 32);
  // Probe i lands at low + i*high modulo kBits, so one 64-bit key yields kProbes bits.
  return (low + static_cast<std::uint32_t>(probe) * high) % kBits;
}

void TGalleryIndex::TRowFilter::Add(std::uint64_t key) {
  // With no bits allocated the filter keeps nothing, and MayHold then answers true.
  if (bits_.empty()) return;
  for (int i = 0; i < kProbes; ++i) {
    const std::uint32_t bit = Bit(key, i);
    bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

// A Bloom filter: false only when some probed bit is clear, so a key that was added is never
// missed; true may still be wrong, and the query then finds no row.
bool TGalleryIndex::TRowFilter::MayHold(std::uint64_t key) const {
  if (bits_.empty()) return true;
  for (int i = 0; i < kProbes; ++i) {
    const std::uint32_t bit = Bit(key, i);
    if (!(bits_[bit / 64] & (std::uint64_t{1} << (bit % 64)))) return false;
  }
  return true;
}

bool TGalleryIndex::Execute(const char* sql) {
  // Only success or failure is kept; sqlite's message is dropped.
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool TGalleryIndex::InTransaction() {
  // Reads share the open transaction: a statement outside one takes and
  // drops the file's lock and looks at the file again, every time.
  if (!inTransaction_ && !Execute("BEGIN")) return false;
  inTransaction_ = true;
  return true;
}

// Every write counts; after kBatchSize of them the next commits first and opens a fresh
// transaction, so the 257th write starts a new batch.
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

std::string_view TGalleryIndex::Relative(std::string_view path) const {
  // Empty when there is no folder, the path does not begin with the folder's exact bytes, or the
  // path is the folder itself; callers take empty as outside the index.
  if (folder_.empty() || path.size() <= folder_.size() || path.compare(0, folder_.size(), folder_))
    return {};
  return path.substr(folder_.size());
}

template <typename TStatementType>
bool TGalleryIndex::WriteRow(TStatementType& statement,
                             const std::function<void(TStatementType&)>& bind) {
  if (!Batch()) return false;
  // Reset before binding clears any earlier, unfinished use of the shared statement; reset after
  // so it does not stay active between rows.
  statement.Reset();
  bind(statement);
  if (sqlite3_step(statement.get()) != SQLITE_DONE) return false;
  statement.Reset();
  return true;
}

std::optional<TIndexRecord> TGalleryIndex::Find(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(path);
  // A filter miss answers without touching the database.
  if (!db_ || relative.empty() || !fileRows_.MayHold(PathKey(relative)) ||
      !UseDatabase(lock) || !InTransaction())
    return std::nullopt;
  TStatement& statement = statements_->Find;
  statement.Reset();
  statement.Bind(1, relative);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  // Columns come back in the statement's fixed order: kind, file size and time, source, its stamp,
  // fingerprint, then four sizes.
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
  std::unique_lock<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(record.Path);
  if (!db_ || relative.empty()) return false;
  // Marking it touched keeps NotWrittenThisRun from listing it, and the filter lets a later Find
  // reach its row.
  touched_.insert(PathKey(relative));
  fileRows_.Add(PathKey(relative));
  Queue(record, lock);
  return true;
}

bool TGalleryIndex::Forget(const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || Relative(path).empty()) return false;
  // Its row goes: whether it was touched no longer matters.
  Queue(TForgetRow{path}, lock);
  return true;
}

bool TGalleryIndex::WriteRowNow(const TRow& row) {
  // Dispatches on which row the variant holds; anything not matched above is a TPlaceRow.
  if (const auto* record = std::get_if<TIndexRecord>(&row))
    return WriteRow<TStatement>(statements_->Record, [&](TStatement& statement) {
      statement.Bind(1, Relative(record->Path));
      // The kind goes by name and the path relative to the folder, as Find reads them.
      statement.Bind(2, std::string_view(NameOf(kKindNames, record->Kind)));
      statement.Bind(3, record->File.Size);
      statement.Bind(4, record->File.ModifiedNs);
      statement.Bind(5, record->Source);
      statement.Bind(6, record->SourceStamp.Size);
      statement.Bind(7, record->SourceStamp.ModifiedNs);
      statement.Bind(8, static_cast<std::int64_t>(record->SourceStamp.Content));
      statement.Bind(9, record->Fingerprint);
      statement.Bind(10, std::int64_t{record->Width});
      statement.Bind(11, std::int64_t{record->Height});
      statement.Bind(12, std::int64_t{record->SourceWidth});
      statement.Bind(13, std::int64_t{record->SourceHeight});
      statement.Bind(14, record->ContentHash);
    });
  if (const auto* forget = std::get_if<TForgetRow>(&row))
    return WriteRow<TStatement>(statements_->Forget, [&](TStatement& statement) {
      statement.Bind(1, Relative(forget->Path));
    });
  if (const auto* date = std::get_if<TDateRow>(&row))
    return WriteRow<TStatement>(statements_->RecordDate, [&](TStatement& statement) {
      statement.Bind(1, date->Source);
      statement.Bind(2, date->Stamp.Size);
      statement.Bind(3, date->Stamp.ModifiedNs);
      statement.Bind(4, date->Date.Shown);
      statement.Bind(5, date->Date.SortKey);
      statement.Bind(6, std::string_view(NameOf(kDateSourceNames, date->Date.Source)));
    });
  if (const auto* source = std::get_if<TSourceRecord>(&row))
    return WriteRow<TStatement>(statements_->RecordSource, [&](TStatement& statement) {
      statement.Bind(1, source->Source);
      BindLook(statement, source->Look);
      // Parameter 6 follows the five taken by the path and look.
      statement.Bind(6, static_cast<std::int64_t>(source->Look.Stamp.Content));
      statement.Bind(7, ExtensionOfKind(source->Contents.Kind));
      statement.Bind(8, std::int64_t{source->Contents.WebCompatible ? 1 : 0});
    });
  const auto& place = std::get<TPlaceRow>(row);
  return WriteRow<TStatement>(statements_->RecordPlace, [&](TStatement& statement) {
    statement.Bind(1, place.Path);
    BindLook(statement, place.Look);
    statement.Bind(6, std::int64_t{place.Tells ? 1 : 0});
  });
}

// Marks a file as still the run's without writing its row.
void TGalleryIndex::Keep(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view relative = Relative(path);
  if (!relative.empty()) touched_.insert(PathKey(relative));
}

// Lists every files row whose relative path's key was not touched, sorted by path, as full paths
// with the folder in front; matching is by 64-bit key, not by text.
std::vector<std::string> TGalleryIndex::NotWrittenThisRun() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<std::string> paths;
  if (!UseDatabase(lock)) return paths;
  TStatement statement(db_, "SELECT path FROM files ORDER BY path");
  if (!statement) return paths;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    const std::string_view relative = statement.TextView(0);
    if (!touched_.count(PathKey(relative))) paths.push_back(folder_ + std::string(relative));
  }
  return paths;
}

// Loads the whole table once into a map keyed by the source path's key; a later row with the same
// key replaces an earlier one.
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

// Loads the table on first use. A hit needs both size and modification time equal to the stored
// ones; it marks the date used, so ForgetOtherTakenDates keeps its row.
std::optional<TTakenDate> TGalleryIndex::FindTakenDate(const std::string& source,
                                                       const TFileStamp& stamp) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || source.empty()) return std::nullopt;
  if (!dates_) {
    if (!UseDatabase(lock) || !InTransaction()) return std::nullopt;
    ReadDates();
  }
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
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || source.empty()) return false;
  const std::uint64_t key = PathKey(source);
  datesUsed_.insert(key);
  // The cache is updated only once loaded; before that, the queued row is what a later load reads.
  if (dates_) (*dates_)[key] = {stamp, date};
  Queue(TDateRow{source, stamp, date}, lock);
  return true;
}

// Deletes every date whose source was neither found nor recorded this run, so it belongs after all
// of them.
void TGalleryIndex::ForgetOtherTakenDates() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return;
  ForgetOthers("taken_dates", datesUsed_);
}

void TGalleryIndex::ForgetOtherSources() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return;
  ForgetOthers("sources", sourcesUsed_);
}

void TGalleryIndex::ForgetOtherPlaces() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return;
  ForgetOthers("places", placesUsed_);
}

void TGalleryIndex::ReadPlaces() {
  places_.emplace();
  if (const std::optional<std::int64_t> rows = PragmaValue(db_, "SELECT count(*) FROM places"))
    places_->reserve(static_cast<std::size_t>(*rows));
  TStatement all(db_, "SELECT size, modified_ns, changed_ns, inode, tells, source FROM places");
  // A tells value other than zero counts as true.
  while (all && sqlite3_step(all.get()) == SQLITE_ROW)
    (*places_)[PathKey(all.TextView(5))] = {StoredLook(all), all.Int(4) != 0};
}

std::optional<bool> TGalleryIndex::FindPlace(const std::string& path, const TSourceLook& look) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || path.empty()) return std::nullopt;
  if (!places_) {
    if (!UseDatabase(lock) || !InTransaction()) return std::nullopt;
    ReadPlaces();
  }
  const std::uint64_t key = PathKey(path);
  const auto found = places_->find(key);
  // A hit needs the stored look to pass SameEntry against the file's current one.
  if (found == places_->end() || !found->second.Look.SameEntry(look)) return std::nullopt;
  placesUsed_.insert(key);
  return found->second.Tells;
}

bool TGalleryIndex::RecordPlace(const std::string& path, const TSourceLook& look, bool tells) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || path.empty()) return false;
  const std::uint64_t key = PathKey(path);
  placesUsed_.insert(key);
  if (places_) (*places_)[key] = {look, tells};
  Queue(TPlaceRow{path, look, tells}, lock);
  return true;
}

// Collects first and deletes after, so no row of the table is removed while the SELECT is still
// stepping over it. Table and column names are put into the SQL text as given. Each delete counts
// toward the batch.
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
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || source.empty() || !sourceRows_.MayHold(PathKey(source)) || !UseDatabase(lock) ||
      !InTransaction())
    return std::nullopt;
  TStatement& statement = statements_->FindSource;
  statement.Reset();
  statement.Bind(1, source);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  TSourceRecord record;
  record.Source = source;
  record.Look = StoredLook(statement);
  record.Look.Stamp.Content = static_cast<std::uint64_t>(statement.Int(4));
  // A kind this build does not name gives nullopt, and the source is not marked used, so
  // ForgetOtherSources removes its row.
  const std::optional<ImageKind> kind = KindNamed(statement.Text(5));
  record.Contents.Kind = kind.value_or(ImageKind::Other);
  record.Contents.WebCompatible = statement.Int(6) != 0;
  statement.Reset();
  if (!kind) return std::nullopt;
  sourcesUsed_.insert(PathKey(source));
  return record;
}

// Marks a source used without a lookup, so its row survives ForgetOtherSources.
void TGalleryIndex::KeepSource(const std::string& source) {
  std::lock_guard<std::mutex> lock(mutex_);
  sourcesUsed_.insert(PathKey(source));
}

bool TGalleryIndex::RecordSource(const TSourceRecord& record) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!db_ || record.Source.empty()) return false;
  sourcesUsed_.insert(PathKey(record.Source));
  sourceRows_.Add(PathKey(record.Source));
  Queue(record, lock);
  return true;
}

// Matches folder and digest together: a state made from other input is not returned. A zero-length
// blob may come back as a null pointer, so an empty string stands in.
std::optional<std::string> TGalleryIndex::FindFolderState(const std::string& folder,
                                                          const std::string& digest) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock) || folder.empty() || !InTransaction()) return std::nullopt;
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

// Ignores the digest. The view points into sqlite's column memory and is valid only during read,
// as the local statement is finalized on return.
bool TGalleryIndex::PeekFolderState(const std::string& folder,
                                    const std::function<void(std::string_view state)>& read) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock) || folder.empty() || !InTransaction()) return false;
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
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock) || folder.empty()) return false;
  const bool written = WriteRow<TStatement>(statements_->RecordFolder, [&](TStatement& statement) {
    statement.Bind(1, folder);
    statement.Bind(2, digest);
    statement.BindBytes(3, state);
  });
  // A failed write is passed to Fail before returning false.
  if (!written) {
    Fail();
    return false;
  }
  foldersUsed_.insert(PathKey(folder));
  return true;
}

bool TGalleryIndex::ForgetFolderState(const std::string& folder) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock) || folder.empty()) return false;
  if (!WriteRow<TStatement>(statements_->ForgetFolder,
                            [&](TStatement& statement) { statement.Bind(1, folder); })) {
    Fail();
    return false;
  }
  // Committed at once: a state that is still there vouches that no run
  // has written into its folder since, not even one killed halfway.
  if (!Execute("COMMIT")) {
    Fail();
    return false;
  }
  // The commit ended the transaction and the batch, so the next write opens a fresh one.
  inTransaction_ = false;
  batched_ = 0;
  return true;
}

// Deletes the state of each folder neither found nor recorded this run.
void TGalleryIndex::ForgetOtherFolderStates() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return;
  ForgetOthers("folders", foldersUsed_, "folder");
}

}  // namespace zelvora
