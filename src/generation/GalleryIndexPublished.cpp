// The publish record in the gallery index, and the content hashes the runs
// noted, as publishing reads them.

#include <sqlite3.h>

#include "generation/GalleryIndex.h"
#include "generation/GalleryIndexSql.h"

namespace zelvora {

using index_detail::TStatement;

namespace {

// Steps a statement that changes a row; true when it did.
bool StepDone(TStatement& statement) {
  // A statement counts as done when it runs to completion, and that includes a DELETE that matched
  // no row. A statement that failed to prepare counts as not done.
  return statement && sqlite3_step(statement.get()) == SQLITE_DONE;
}

}  // namespace

// It is called here only with mutex_ held. With no open batch transaction there is nothing to
// commit, so it succeeds. The counters are reset only after COMMIT succeeds, so a failed commit
// leaves the batch marked open.
bool TGalleryIndex::CommitBatch() {
  if (!inTransaction_) return true;
  if (!Execute("COMMIT")) return false;
  inTransaction_ = false;
  batched_ = 0;
  return true;
}

std::unordered_map<std::string, TGalleryIndex::TPublishedFile> TGalleryIndex::PublishedTo(
    const std::string& target) {
  std::unordered_map<std::string, TPublishedFile> files;
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty map comes back both when the target has no rows and when the database or the
  // statement is unavailable.
  if (!UseDatabase(lock)) return files;
  TStatement select(db_, "SELECT path, size, content_hash FROM published WHERE target = ?1");
  if (!select) return files;
  select.Bind(1, target);
  while (sqlite3_step(select.get()) == SQLITE_ROW)
    files[select.Text(0)] = TPublishedFile{select.Int(1), select.Text(2)};
  return files;
}

bool TGalleryIndex::RecordPublished(const std::string& target, const std::string& path,
                                    const TPublishedFile& file) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return false;
  // What a run batched goes first: this row must be on the disk now.
  if (!CommitBatch()) return false;
  TStatement upsert(db_,
                    "INSERT OR REPLACE INTO published (target, path, size, content_hash)"
                    " VALUES (?1, ?2, ?3, ?4)");
  if (!upsert) return false;
  upsert.Bind(1, target);
  upsert.Bind(2, path);
  upsert.Bind(3, file.Size);
  upsert.Bind(4, file.ContentHash);
  return StepDone(upsert);
}

bool TGalleryIndex::ForgetPublished(const std::string& target, const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return false;
  if (!CommitBatch()) return false;
  TStatement remove(db_, "DELETE FROM published WHERE target = ?1 AND path = ?2");
  if (!remove) return false;
  remove.Bind(1, target);
  remove.Bind(2, path);
  return StepDone(remove);
}

bool TGalleryIndex::UpdatePublished(const std::string& target,
                                    const std::vector<std::pair<std::string, TPublishedFile>>& record,
                                    const std::vector<std::string>& forget) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return false;
  // Batched rows are committed before BEGIN, because this transaction would otherwise swallow
  // them. Each upsert and removal below then lands together with the others, or none does.
  if (!CommitBatch() || !Execute("BEGIN")) return false;
  bool ok;
  {
    TStatement upsert(db_,
                      "INSERT OR REPLACE INTO published (target, path, size, content_hash)"
                      " VALUES (?1, ?2, ?3, ?4)");
    TStatement remove(db_, "DELETE FROM published WHERE target = ?1 AND path = ?2");
    ok = upsert && remove;
    // The loop stops at the first failure. Upserts run before removals, so a path that is both in
    // record and in forget ends up removed.
    for (std::size_t i = 0; ok && i < record.size(); ++i) {
      // Reset clears the previous row's bindings. The bound text is not copied, so record[i] must
      // stay unchanged until the step.
      upsert.Reset();
      upsert.Bind(1, target);
      upsert.Bind(2, record[i].first);
      upsert.Bind(3, record[i].second.Size);
      upsert.Bind(4, record[i].second.ContentHash);
      ok = StepDone(upsert);
    }
    for (std::size_t i = 0; ok && i < forget.size(); ++i) {
      remove.Reset();
      remove.Bind(1, target);
      remove.Bind(2, forget[i]);
      ok = StepDone(remove);
    }
  }
  // The result is true only when every step and the COMMIT succeeded. If every step succeeds but
  // COMMIT fails, the result is still false.
  return Execute(ok ? "COMMIT" : "ROLLBACK") && ok;
}

std::unordered_map<std::string, TGalleryIndex::TWrittenHash> TGalleryIndex::WrittenContentHashes() {
  std::unordered_map<std::string, TWrittenHash> hashes;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!UseDatabase(lock)) return hashes;
  // Only files with a recorded content hash are returned. Their size and modification time let the
  // caller tell whether the file still matches that hash.
  TStatement select(db_,
                    "SELECT path, size, modified_ns, content_hash FROM files"
                    " WHERE content_hash <> ''");
  if (!select) return hashes;
  while (sqlite3_step(select.get()) == SQLITE_ROW)
    hashes[select.Text(0)] = TWrittenHash{select.Int(1), select.Int(2), select.Text(3)};
  return hashes;
}

}  // namespace zelvora
