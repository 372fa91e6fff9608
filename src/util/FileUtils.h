#pragma once
// File functions: sizes, dates, free space, whole-file reading and writing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/DateValue.h"

namespace zelvora {

// Size in bytes from the directory entry; -1 when not found or a folder.
std::int64_t FileSizeOf(std::string_view path);
// Modification time as a date value; 0 when the file cannot be opened.
TDateTime FileDateOf(std::string_view path);
bool SetFileDateOf(std::string_view path, TDateTime date);
// Free bytes on the volume that holds the path; -1 when the platform cannot tell.
std::int64_t FreeDiskSpace(std::string_view path);
// True when bytes < FreeDiskSpace(path) + the size of the file already there.
bool HasRoomFor(std::string_view path, std::int64_t bytes);

// The whole file; nullopt when it does not exist or was not read completely.
std::optional<std::string> ReadTextFile(std::string_view path);
// The whole file when it holds at most maxBytes; nullopt when it is larger,
// does not exist or was not read completely. Never takes more memory than
// maxBytes, whatever the file claims.
std::optional<std::string> ReadFileBytes(std::string_view path, std::int64_t maxBytes);
// Up to count bytes from the start of a regular file; empty when there is
// none or it cannot be read. Never waits on a pipe or a device.
std::string ReadFileHead(std::string_view path, std::size_t count);
// What a regular file holds, as far as its size when opened, into bytes
// (their memory reused). False for anything else (never waiting on a pipe
// or a device), for a file that cannot be opened, and for one of more
// than maxBytes: then *tooLarge, where given, is set.
bool ReadRegularFileInto(std::string_view path, std::int64_t maxBytes, std::string& bytes,
                         bool* tooLarge = nullptr);
// A quick fingerprint of a file's content: a hash of its size, its first and
// its last 64 KiB. nullopt when it cannot be read.
std::optional<std::uint64_t> QuickContentHash(std::string_view path);
// ContentHashOf (util/ContentHash.h) over the whole of a regular file, read
// in pieces; nullopt for anything else or when it cannot be read whole.
std::optional<std::string> FileContentHash(std::string_view path);
// QuickContentHash with what the same open shows of the (regular) file:
// a source is looked at once, not once for each question.
struct TQuickContent {
  std::uint64_t Hash = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // nanoseconds since 1970
  std::string Head;             // its first bytes, up to the headBytes asked for
};
std::optional<TQuickContent> ReadQuickContent(std::string_view path, std::size_t headBytes);
// Creates the folder when missing, then creates or replaces the file in
// place. True when every byte was written.
bool WriteTextFile(std::string_view path, std::string_view text);
// Like WriteTextFile, but through a temporary file in the same folder that
// is renamed over the target only when every byte is written: a failed or
// interrupted write removes the temporary file and leaves the previous file
// whole. With durable set the data and the folder are flushed to the disk
// before and after the rename, so a crash cannot leave an empty file either.
bool WriteFileAtomically(std::string_view path, std::string_view bytes, bool durable = true);
// WriteFileAtomically into a folder that must already exist.
bool ReplaceFileAtomically(std::string_view path, std::string_view bytes, bool durable);
// Copies a file and gives the copy the source's modification time. The copy
// goes to a temporary file beside the target first, so a failed copy
// leaves an existing target as it was; a target that is the source itself
// (the same file, a hard link or a symlink to it) is left alone.
bool CopyFileWithDate(std::string_view source, std::string_view target);
// Copies what is left of the open file in (from its offset on) to out;
// false on a failed read or write.
bool CopyOpenFile(int in, int out);
// True for the names WriteFileAtomically and CopyFileWithDate give their
// temporary files.
bool IsTemporaryFileName(std::string_view name);
// For a writer that opens its file by name (a library's muxer): a new, empty
// temporary file beside target, named as IsTemporaryFileName knows, so
// nothing half-written ever carries the target's name. Empty when it cannot
// be created.
std::string CreateTemporaryFileBeside(std::string_view target);
// Flushes the finished temporary file to the disk and renames it over
// target. False, with the temporary file removed, when either fails.
bool CommitTemporaryFile(const std::string& temporary, std::string_view target);
// True for such a name whose writing process has ended: what a killed run
// left behind, safe to remove. folderHeld: no other process may write in
// the folder (this one holds its lock), so that only this process's own
// temporary files are still being written; any other was left, or copied
// in from elsewhere.
bool IsLeftTemporaryFileName(std::string_view name, bool folderHeld = false);
// Hands a path or address to the desktop's default handler (xdg-open).
bool OpenDocument(std::string_view pathOrAddress);

}  // namespace zelvora
