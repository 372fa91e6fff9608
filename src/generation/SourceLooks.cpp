/*
 * Caches, for each source path, its look (size, modification time and whether it is a regular
 * file), its contents kind and its content fingerprint. Entries fill lazily through Entry and
 * Read, or in batches through LookAhead and ReadAhead, so calling those first turns many single
 * file-system calls into a few. When the gallery index is open and its record matches the current
 * look, the kind and fingerprint come from the index and the file is not opened. Otherwise the
 * head bytes are read, and a file that has settled is recorded back in the index. TellPlaces
 * answers in the same order: index first, then parallel reads whose answers are recorded.
 */
#include "generation/SourceLooks.h"

#include <chrono>
#include <ctime>

#include "util/DateValue.h"
#include "util/ParallelRanges.h"

namespace zelvora {

namespace {

// True when the modification time is less than two seconds before now. A time in the future gives
// a negative difference and also counts as recent.
bool RecentlyChanged(const TSourceLook& look) {
  constexpr std::int64_t kSettledNs = 2'000'000'000;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  return now - look.Stamp.ModifiedNs < kSettledNs;
}

}  // namespace

// The look is taken only when the path first gets an entry. A missing file keeps a nullopt look
// for as long as the cache lives.
TSourceLooks::TEntry& TSourceLooks::Entry(const std::string& path) {
  auto [it, added] = entries_.try_emplace(path);
  if (added) it->second.Look = fs_.Look(path);
  return it->second;
}

// The entry is marked read before any work, so a later call never reads again, even when this one
// got no fingerprint.
TSourceLooks::TEntry& TSourceLooks::Read(const std::string& path) {
  TEntry& entry = Entry(path);
  if (entry.Read) return entry;
  entry.Read = true;
  if (TakeKnown(path, entry)) return entry;
  // A missing or non-regular file gets its kind from the path alone and no fingerprint.
  if (!entry.Look || !entry.Look->Regular) {
    entry.Contents = ContentsKindOf(path);
    return entry;
  }
  TakeRead(path, entry, fs_.ReadSource(path, kKindHeadBytes));
  return entry;
}

// An index record counts only when SameEntry matches the look taken now; an edited file falls
// through to a real read.
bool TSourceLooks::TakeKnown(const std::string& path, TEntry& entry) {
  if (!entry.Look || !entry.Look->Regular || !index_.IsOpen()) return false;
  const std::optional<TSourceRecord> known = index_.FindSource(path);
  if (!known || !known->Look.SameEntry(*entry.Look)) return false;
  entry.Content = known->Look.Stamp.Content;
  entry.Contents = known->Contents;
  return true;
}

void TSourceLooks::TakeRead(const std::string& path, TEntry& entry,
                            IRunFileSystem::TSourceRead read) {
  // The kind from the bytes the fingerprint read: one open of the file.
  entry.Contents = read.Head ? ContentsKindOf(path, *read.Head) : ContentsKindOf(path);
  // A size or time that differs from the look leaves Content empty, so SourceStamp returns nullopt
  // for this path.
  const std::optional<TFileStamp>& stamp = read.Stamp;
  // Changed since the look: the next run reads it again.
  if (!stamp || stamp->Size != entry.Look->Stamp.Size ||
      stamp->ModifiedNs != entry.Look->Stamp.ModifiedNs)
    return;
  entry.Content = stamp->Content;
  // A file changed in the last moments may change again within one tick of
  // the file system's clock and look just the same: only an older one is
  // known again by its look alone.
  if (index_.IsOpen() && !RecentlyChanged(*entry.Look)) {
    // The record carries the look together with the fingerprint just read, which is what a later
    // TakeKnown compares against.
    TSourceRecord record;
    record.Source = path;
    record.Look = *entry.Look;
    record.Look.Stamp.Content = stamp->Content;
    record.Contents = entry.Contents;
    index_.RecordSource(record);
  }
}

void TSourceLooks::ReadAhead(const std::vector<std::string>& paths) {
  // In slices, so that the heads read wait for a short while only.
  constexpr std::size_t kSlice = 4096;
  std::vector<std::string> reading;
  std::vector<TEntry*> entries;
  for (std::size_t at = 0; at < paths.size();) {
    reading.clear();
    entries.clear();
    for (; at < paths.size() && reading.size() < kSlice; ++at) {
      TEntry& entry = Entry(paths[at]);
      // Entries skipped here stay unread, so a later Read still sets their kind from the path.
      if (entry.Read || !entry.Look || !entry.Look->Regular) continue;
      entry.Read = true;
      if (TakeKnown(paths[at], entry)) continue;
      reading.push_back(paths[at]);
      entries.push_back(&entry);
    }
    std::vector<IRunFileSystem::TSourceRead> reads = fs_.ReadSources(reading, kKindHeadBytes);
    for (std::size_t i = 0; i < reading.size(); ++i)
      TakeRead(reading[i], *entries[i], std::move(reads[i]));
  }
}

void TSourceLooks::LookAhead(std::vector<std::string> paths) {
  // Paths that already have an entry are dropped, so a look taken earlier is never replaced.
  std::erase_if(paths, [&](const std::string& path) { return entries_.contains(path); });
  std::vector<std::optional<TSourceLook>> looks = fs_.Looks(paths);
  entries_.reserve(entries_.size() + paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    entries_.try_emplace(std::move(paths[i])).first->second.Look = std::move(looks[i]);
}

const std::optional<TSourceLook>& TSourceLooks::Look(const std::string& path) {
  return Entry(path).Look;
}

TSourceFacts TSourceLooks::Facts(const std::string& path) {
  const std::optional<TSourceLook>& look = Look(path);
  if (!look) return {};
  // Whole seconds, as the directory shows dates elsewhere.
  std::int64_t seconds = look->Stamp.ModifiedNs / 1'000'000'000;
  // Division truncates toward zero, and this step turns it into a floor: -1.5 s gives -1 with
  // remainder -0.5 s, so -2.
  if (look->Stamp.ModifiedNs % 1'000'000'000 < 0) --seconds;
  return {true, look->Stamp.Size, DateFromUnixTime(static_cast<std::time_t>(seconds))};
}

// The seen callback supplies looks for files the run itself wrote. Every other path is looked at
// in one batch.
std::vector<bool> TSourceLooks::TellPlaces(
    const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& read,
    const std::function<const TSourceLook*(const std::string&)>& seen) {
  // A file written this run is looked at as it is now, not as it was.
  std::vector<std::optional<TSourceLook>> looks(paths.size());
  std::vector<std::string> unseen;
  std::vector<std::size_t> unseenAt;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (const TSourceLook* look = seen(paths[i])) {
      looks[i] = *look;
    } else {
      unseen.push_back(paths[i]);
      unseenAt.push_back(i);
    }
  }
  std::vector<std::optional<TSourceLook>> fresh = fs_.Looks(unseen);
  for (std::size_t k = 0; k < unseenAt.size(); ++k) looks[unseenAt[k]] = std::move(fresh[k]);

  std::vector<bool> tells(paths.size());
  const bool indexed = index_.IsOpen();
  auto known = [&](std::size_t i) { return indexed && looks[i] && looks[i]->Regular; };
  std::vector<std::size_t> reading;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::optional<bool> answer =
        known(i) ? index_.FindPlace(paths[i], *looks[i]) : std::nullopt;
    if (answer)
      tells[i] = *answer;
    else
      reading.push_back(i);
  }
  // Each read waits on the disk: several at a time.
  constexpr std::size_t kReadsPerThread = 16;
  // Each answer is stored as a char rather than in a vector<bool>, so the threads write separate
  // bytes and never share one packed word.
  std::vector<char> answers(reading.size());
  ForRangesInParallel(reading.size(), kReadsPerThread, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) answers[k] = read(paths[reading[k]]);
  });
  for (std::size_t k = 0; k < reading.size(); ++k) {
    const std::size_t i = reading[k];
    tells[i] = answers[k] != 0;
    // Only regular files, and only while the index is open, get their answer recorded.
    if (known(i)) index_.RecordPlace(paths[i], *looks[i], tells[i]);
  }
  return tells;
}

TContentsKind TSourceLooks::Contents(const std::string& path) { return Read(path).Contents; }

// Nullopt for a missing or non-regular file, and for one whose fingerprint could not be trusted.
std::optional<TFileStamp> TSourceLooks::SourceStamp(const std::string& path) {
  const TEntry& entry = Read(path);
  if (!entry.Look || !entry.Look->Regular || !entry.Content) return std::nullopt;
  TFileStamp stamp = entry.Look->Stamp;
  stamp.Content = *entry.Content;
  return stamp;
}

}  // namespace zelvora
