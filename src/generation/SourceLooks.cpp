#include "generation/SourceLooks.h"

#include <ctime>

#include "util/DateValue.h"

namespace zelvora {

TSourceLooks::TEntry& TSourceLooks::Entry(const std::string& path) {
  auto [it, added] = entries_.try_emplace(path);
  if (added) it->second.Look = fs_.Look(path);
  return it->second;
}

TSourceLooks::TEntry& TSourceLooks::Read(const std::string& path) {
  TEntry& entry = Entry(path);
  if (entry.Read) return entry;
  entry.Read = true;
  if (TakeKnown(path, entry)) return entry;
  if (!entry.Look || !entry.Look->Regular) {
    entry.Contents = ContentsKindOf(path);
    return entry;
  }
  TakeRead(path, entry, fs_.ReadSource(path, kKindHeadBytes));
  return entry;
}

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
  const std::optional<TFileStamp>& stamp = read.Stamp;
  // Changed since the look: the next run reads it again.
  if (!stamp || stamp->Size != entry.Look->Stamp.Size ||
      stamp->ModifiedNs != entry.Look->Stamp.ModifiedNs)
    return;
  entry.Content = stamp->Content;
  if (index_.IsOpen()) {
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
  if (look->Stamp.ModifiedNs % 1'000'000'000 < 0) --seconds;
  return {true, look->Stamp.Size, DateFromUnixTime(static_cast<std::time_t>(seconds))};
}

bool TSourceLooks::TellsPlace(const std::string& path,
                              const std::function<bool(const std::string&)>& read,
                              const TSourceLook* seen) {
  // A file written this run is looked at as it is now, not as it was.
  const std::optional<TSourceLook> look = seen ? std::optional<TSourceLook>(*seen) : fs_.Look(path);
  if (!look || !look->Regular || !index_.IsOpen()) return read(path);
  if (const std::optional<bool> known = index_.FindPlace(path, *look)) return *known;
  const bool tells = read(path);
  index_.RecordPlace(path, *look, tells);
  return tells;
}

TContentsKind TSourceLooks::Contents(const std::string& path) { return Read(path).Contents; }

std::optional<TFileStamp> TSourceLooks::SourceStamp(const std::string& path) {
  const TEntry& entry = Read(path);
  if (!entry.Look || !entry.Look->Regular || !entry.Content) return std::nullopt;
  TFileStamp stamp = entry.Look->Stamp;
  stamp.Content = *entry.Content;
  return stamp;
}

}  // namespace zelvora
