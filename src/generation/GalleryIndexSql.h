#pragma once
// What the gallery index's two files share of SQLite: a prepared statement
// that is finalized on every path, and the statements a run uses over and
// over. Private to the gallery index's own source files.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::index_detail {

// A prepared statement, finalized on every path.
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
  // Not copied: text must stay as it is until the statement is reset (or
  // stepped again, or finalized). A run binds hundreds of thousands.
  void Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_STATIC);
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

// One integer from a pragma; nullopt when it cannot be read (not a
// database at all, or damaged).
inline std::optional<std::int64_t> PragmaValue(sqlite3* db, const char* sql) {
  TStatement statement(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  return statement.Int(0);
}

// The statements a run uses over and over, compiled once per open.
struct TStatements {
  explicit TStatements(sqlite3* db)
      : Find(db,
             "SELECT kind, size, modified_ns, source, source_size, source_modified_ns,"
             " source_content, fingerprint, width, height, source_width, source_height"
             " FROM files WHERE path = ?1"),
        Record(db,
               "INSERT OR REPLACE INTO files (path, kind, size, modified_ns, source,"
               " source_size, source_modified_ns, source_content, fingerprint, width, height,"
               " source_width, source_height, content_hash)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"),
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
  TStatement Find, Record, Forget, RecordDate, FindSource, RecordSource,
      RecordPlace, FindFolder, RecordFolder, ForgetFolder;
};

}  // namespace zelvora::index_detail
