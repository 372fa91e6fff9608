#include "generation/GalleryWriter.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "gallery/GalleryFileNames.h"
#include "gallery/TakenDate.h"
#include "util/ContentHash.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"

namespace zelvora {

namespace {

// Temporary files are named ".zelvora-<pid>-<n>.tmp".
constexpr const char* kTemporaryPrefix = ".zelvora-";

// What the index keeps of a text the gallery wrote, so that a text made
// again is compared without reading the file. Should the library's hash
// ever change, texts are compared by reading them once more.
std::string TextFingerprint(std::string_view text) {
  std::uint64_t hash = std::hash<std::string_view>{}(text);
  char hex[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 15];
  hex[16] = '\0';
  return std::string("text ") + hex;
}

}  // namespace

void TGalleryWriter::OpenAhead(const std::string& galleryFolder) {
  Close();
  try {
    ahead_ = std::async(std::launch::async,
                        [this, galleryFolder] { return LookAhead(galleryFolder); });
  } catch (const std::system_error&) {
    // No thread to spare: Open and KeepUnchanged do it all.
  }
}

TGalleryWriter::TLooksAhead TGalleryWriter::LookAhead(const std::string& galleryFolder) {
  TLooksAhead ahead;
  if (!index_.OpenAsItIs(galleryFolder)) return ahead;
  ahead.Folder = IncludeTrailingBackslash(galleryFolder);
  std::optional<TFolderFiles> files;
  index_.PeekFolderState(ahead.Folder,
                         [&](std::string_view state) { files = DecodeFolderFiles(state); });
  if (!files) {
    index_.CheckAsItIs();
    return ahead;
  }
  std::vector<std::string_view> names;
  names.reserve(files->Count());
  files->ForEach([&](std::string_view name, const TFileStamp&) {
    names.push_back(name);
    return true;
  });
  // The files are looked at while the index is checked whole: both take
  // about as long. Only looked at here: whether each lies inside the
  // gallery is asked when the state is kept.
  std::future<std::vector<std::optional<TSourceLook>>> looks;
  try {
    looks = std::async(std::launch::async, [&] { return fs_.EntryLooks(ahead.Folder, names); });
  } catch (const std::system_error&) {
    // No thread to spare: one after the other.
  }
  const bool sound = index_.CheckAsItIs();
  ahead.Looks = looks.valid() ? looks.get() : fs_.EntryLooks(ahead.Folder, names);
  if (!sound) return {};
  ahead.Count = names.size();
  ahead.FilesHash = std::hash<std::string_view>{}(files->Bytes());
  return ahead;
}

void TGalleryWriter::TakeAhead() {
  if (!ahead_.valid()) return;
  try {
    looksAhead_ = ahead_.get();
  } catch (...) {
    looksAhead_.reset();  // Open and KeepUnchanged start afresh
  }
}

TGalleryIndex::TOpened TGalleryWriter::Open(const std::string& galleryFolder, TIndexPlace place) {
  TakeAhead();
  folder_ = IncludeTrailingBackslash(galleryFolder);
  rewrite_ = 0;
  journaling_ = false;
  journal_.Clear();
  seen_.clear();
  cleaned_.clear();
  keptAside_.clear();
  root_ = IncludeTrailingBackslash(fs_.ResolvedPath(galleryFolder));
  // Whatever a folder inside turns into while the run writes, no write
  // follows a link out of the gallery.
  fs_.WriteOnlyBeneath(galleryFolder);
  // The gallery folder leads where it leads: that is the root.
  insideFolders_ = {folder_};
  lastInside_ = folder_;
  opened_ = index_.Open(galleryFolder, place);
  // Only a killed run leaves temporary files behind: after one that let the
  // index go in order, no folder need be searched for them.
  // A gallery copied here whole may bring the temporary files of a run
  // killed where it was.
  leftoversPossible_ = opened_ != TGalleryIndex::TOpened::Found || !index_.ClosedInOrder() ||
                       index_.Adopted();
  return opened_;
}

bool TGalleryWriter::HoldsGallery() {
  return opened_ == TGalleryIndex::TOpened::Found ||
         (fs_.FileExists(folder_ + kListFileName) && fs_.FileExists(folder_ + kOptionsFileName));
}

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::vector<std::string> TGalleryWriter::ExistingFiles(const std::vector<std::string>& paths) {
  // Each folder is listed once, and only a name it may hold is looked at:
  // a first run into a new gallery asks of each of its few folders, not of
  // each of its many files. A disk may match names whatever their case, so
  // a listed name counts in any case; a name outside ASCII (folded by
  // rules of its own) is always looked at.
  std::map<std::string, std::optional<std::unordered_set<std::string>>> folders;
  std::set<std::string> existing;
  for (const std::string& path : paths) {
    std::string folder = FilePathOf(path);
    auto listed = folders.find(folder);
    if (listed == folders.end()) {
      std::optional<std::unordered_set<std::string>> names;
      if (std::optional<std::vector<std::string>> entries =
              folder.empty() ? std::nullopt : fs_.FolderNames(folder);
          entries && std::all_of(entries->begin(), entries->end(), IsAscii)) {
        names.emplace();
        for (const std::string& entry : *entries) names->insert(LowerCase(entry));
      }
      listed = folders.emplace(std::move(folder), std::move(names)).first;
    }
    const std::string name = FileNameOf(path);
    const bool mayBeThere =
        !listed->second || !IsAscii(name) || listed->second->contains(LowerCase(name));
    if (mayBeThere && fs_.FileExists(path)) existing.insert(path);
  }
  return {existing.begin(), existing.end()};
}

void TGalleryWriter::Withdraw() {
  if (opened_ == TGalleryIndex::TOpened::Created || opened_ == TGalleryIndex::TOpened::SetAside)
    index_.Discard();
  else
    index_.Close();
}

void TGalleryWriter::RemoveLeftTemporaryFiles(const std::string& path) {
  // Once per folder and run: what a killed run left beside the files goes.
  if (!leftoversPossible_) return;
  const std::string folder = FilePathOf(path);
  if (!cleaned_.insert(folder).second) return;
  for (const std::string& file : fs_.FilesStartingWith(folder, kTemporaryPrefix))
    if (IsLeftTemporaryFileName(FileNameOf(file), index_.HoldsFolder())) fs_.RemoveFile(file);
}

void TGalleryWriter::StartJournal(const std::string& folder) {
  journaling_ = true;
  journalBroken_ = false;
  journalFolder_ = folder;
  journal_.Clear();
}

std::optional<TFolderFiles> TGalleryWriter::TakeJournal() {
  journaling_ = false;
  TFolderFiles taken = std::move(journal_);
  journal_.Clear();
  if (journalBroken_) return std::nullopt;
  return taken;
}

bool TGalleryWriter::KeepUnchanged(const std::string& folder, const TFolderFiles& files) {
  std::vector<std::string_view> names;
  names.reserve(files.Count());
  std::vector<TFileStamp> stamps;
  stamps.reserve(files.Count());
  std::string path;
  // Each inside the gallery, none a link, changed or gone: a regular file
  // as it was written.
  if (!files.ForEach([&](std::string_view name, const TFileStamp& stamp) {
        path.assign(folder).append(name);
        if (!FolderInside(path)) return false;
        names.push_back(name);
        stamps.push_back(stamp);
        return true;
      }))
    return false;
  // Looked at already, while the run did other work, when the state is the
  // one OpenAhead found: the index holds one state per folder.
  std::optional<TLooksAhead> ahead = std::exchange(looksAhead_, std::nullopt);
  const std::vector<std::optional<TSourceLook>> looks =
      ahead && ahead->Folder == folder && ahead->Count == names.size() &&
              ahead->FilesHash == std::hash<std::string_view>{}(files.Bytes())
          ? std::move(ahead->Looks)
          : fs_.EntryLooks(folder, names);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!looks[i] || looks[i]->Stamp.Size != stamps[i].Size ||
        looks[i]->Stamp.ModifiedNs != stamps[i].ModifiedNs)
      return false;
  // No run has written into the folder since its state was kept (the
  // state goes first, committed), so no temporary file can lie there.
  seen_.clear();
  seen_.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    path.assign(folder).append(names[i]);
    index_.Keep(path);
    seen_.emplace_back(TGalleryIndex::PathKey(path), *looks[i]);
  }
  seenSorted_ = false;
  return true;
}

const TSourceLook* TGalleryWriter::Seen(const std::string& path) {
  // By key; of a path looked at twice, the later look: the one its status
  // last changed before. Sorted in place: a re-run of 100,000 pictures
  // keeps 300,000 looks, and a stable sort would copy them.
  if (!seenSorted_) {
    std::sort(seen_.begin(), seen_.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (a.first == b.first && a.second.ChangedNs < b.second.ChangedNs);
    });
    seenSorted_ = true;
  }
  const std::uint64_t key = TGalleryIndex::PathKey(path);
  const auto after = std::upper_bound(seen_.begin(), seen_.end(), key,
                                      [](std::uint64_t k, const auto& entry) { return k < entry.first; });
  return after != seen_.begin() && std::prev(after)->first == key ? &std::prev(after)->second
                                                                   : nullptr;
}

void TGalleryWriter::Note(const std::string& path, const std::optional<TFileStamp>& stamp) {
  if (!journaling_ || journalBroken_) return;
  if (stamp && path.size() > journalFolder_.size() &&
      path.compare(0, journalFolder_.size(), journalFolder_) == 0)
    journal_.Add(std::string_view(path).substr(journalFolder_.size()), *stamp);
  else
    journalBroken_ = true;
}

std::optional<TIndexRecord> TGalleryWriter::Known(const TGalleryFile& file, bool onDisk) {
  std::optional<TIndexRecord> record = index_.Find(file.Path);
  if (!Vouches(file, record, onDisk)) return std::nullopt;
  return record;
}

bool TGalleryWriter::Vouches(const TGalleryFile& file, const std::optional<TIndexRecord>& record,
                             bool onDisk) {
  if (!file.SourceStamp || (rewrite_ & Bit(file.Kind))) return false;
  if (!record || record->Kind != file.Kind || record->Source != file.Source ||
      record->SourceStamp != *file.SourceStamp || record->Fingerprint != file.Fingerprint)
    return false;
  if (!onDisk) return true;
  // A file changed or deleted by hand, or a link put in its place, is made
  // again.
  const std::optional<TFileStamp> entry = fs_.EntryStamp(file.Path);
  return entry && *entry == record->File;
}

TPut TGalleryWriter::PutFile(const TGalleryFile& file, const TAsk& ask, const TWrite& write,
                             bool knownNow) {
  putStamp_.reset();
  if (!FolderInside(file.Path)) {
    Note(file.Path, std::nullopt);
    lastOutside_ = file.Path;
    return TPut::Outside;
  }
  RemoveLeftTemporaryFiles(file.Path);
  // The gallery's own file, unchanged: nothing to make and nothing to ask.
  if (knownNow) {
    index_.Keep(file.Path);
    if (journaling_) {
      const std::optional<TIndexRecord> record = index_.Find(file.Path);
      Note(file.Path, record ? std::optional<TFileStamp>(record->File) : std::nullopt);
    }
    return TPut::UpToDate;
  }
  const std::optional<TIndexRecord> record = index_.Find(file.Path);
  if (Vouches(file, record, true)) {
    index_.Keep(file.Path);
    Note(file.Path, record->File);
    putStamp_ = record->File;
    return TPut::UpToDate;
  }
  // Nothing there (a first run): nothing to compare, nothing to ask about.
  bool nothingThere = false;
  if (!LeadsInside(file.Path, &nothingThere)) {
    Note(file.Path, std::nullopt);
    lastOutside_ = file.Path;
    return TPut::Outside;
  }
  std::optional<TFileStamp> onDisk;
  if (record && !nothingThere && fs_.FileExists(file.Path)) onDisk = fs_.Stamp(file.Path);
  // A file the gallery made of this very picture, unchanged since, that
  // only other options shape now is the gallery's to make again: never kept
  // by a question, or turning an option on (removing locations) would not
  // reach the copies already there.
  const bool onlyOptionsChanged = record && onDisk && *onDisk == record->File &&
                                  record->Kind == file.Kind && record->Source == file.Source &&
                                  file.SourceStamp && record->SourceStamp == *file.SourceStamp;
  if (ask && !onlyOptionsChanged && !nothingThere && fs_.FileExists(file.Path)) {
    // The gallery's file, no longer as recorded, yet byte for byte what the
    // run would write: a run stopped after writing it, before its index kept
    // the record. Nothing to ask and nothing to write.
    const bool unlikeRecord = record && onDisk && *onDisk != record->File;
    if (const std::optional<TFileStamp> same = unlikeRecord ? AlreadyWritten(file) : std::nullopt) {
      RecordWritten(file, *same, file.PlannedBytes.empty() ? std::string()
                                                           : ContentHashOf(file.PlannedBytes));
      Note(file.Path, same);
      putStamp_ = *same;
      return TPut::UpToDate;
    }
    // Changed by hand: the gallery wrote it, and it is no longer as written.
    // Without a record the file is not known to be the gallery's at all.
    const TReplaceReason reason = !record || !onDisk       ? TReplaceReason::NotWritten
                                  : *onDisk != record->File ? TReplaceReason::ChangedByHand
                                                            : TReplaceReason::Exists;
    if (!ask(file.Path, reason)) {
      // Kept by the user's answer: part of this gallery, whatever made it.
      index_.Keep(file.Path);
      // Already byte for byte what the run would write (a gallery made
      // before its index, or whose index was set aside): the gallery's own
      // from now on, so that later runs neither ask nor look at it again.
      if (const std::optional<TFileStamp> kept = AlreadyWritten(file)) {
        RecordWritten(file, *kept);
        Note(file.Path, kept);
      } else {
        Note(file.Path, std::nullopt);
      }
      return TPut::Refused;
    }
  }
  // The old record goes first: it must not vouch for the file being replaced.
  if (record) index_.Forget(file.Path);
  if (!write()) {
    Note(file.Path, std::nullopt);
    return TPut::Failed;
  }
  if (!file.SourceStamp) {
    Note(file.Path, std::nullopt);
    return TPut::Written;
  }
  const IRunFileSystem::TWrittenLook written = fs_.LookWritten(file.Path, file.Source);
  // A copy that is its own picture is the user's, never the gallery's.
  if (written.IsSource || !written.Look || !written.Look->Regular) {
    Note(file.Path, std::nullopt);
    return TPut::Written;
  }
  Note(file.Path, written.Look->Stamp);
  RecordWritten(file, written.Look->Stamp, fs_.WrittenHash(file.Path));
  putStamp_ = written.Look->Stamp;
  // A published picture is asked where it was taken once the folder is
  // done: as it looks now, it need not be looked at again.
  if (Published(file.Kind)) {
    seen_.emplace_back(TGalleryIndex::PathKey(file.Path), *written.Look);
    seenSorted_ = false;
  }
  return TPut::Written;
}

void TGalleryWriter::RecordWritten(const TGalleryFile& file, const TFileStamp& stamp,
                                   const std::string& contentHash) {
  TIndexRecord now;
  now.Kind = file.Kind;
  now.Path = file.Path;
  now.File = stamp;
  now.Source = file.Source;
  now.SourceStamp = *file.SourceStamp;
  now.Fingerprint = file.Fingerprint;
  now.Width = file.Width;
  now.Height = file.Height;
  now.SourceWidth = file.SourceWidth;
  now.SourceHeight = file.SourceHeight;
  now.ContentHash = contentHash;
  index_.Record(now);
}

std::optional<TFileStamp> TGalleryWriter::AlreadyWritten(const TGalleryFile& file) {
  // Larger files are not read twice over to tell: they stay the user's.
  constexpr std::int64_t kMaxComparedBytes = std::int64_t{64} << 20;
  if (!file.PlannedBytes.empty() && file.SourceStamp) {
    const std::optional<TFileStamp> there = fs_.EntryStamp(file.Path);
    if (!there || there->Size != static_cast<std::int64_t>(file.PlannedBytes.size()) ||
        there->Size > kMaxComparedBytes)
      return std::nullopt;
    const std::optional<std::string> theirs = fs_.ReadFile(file.Path, kMaxComparedBytes);
    if (!theirs || *theirs != file.PlannedBytes) return std::nullopt;
    return there;
  }
  if (!file.SourceBytes || !file.SourceStamp || fs_.SameFile(file.Source, file.Path))
    return std::nullopt;
  const std::optional<TFileStamp> there = fs_.EntryStamp(file.Path);
  if (!there || there->Size != file.SourceStamp->Size || there->Size > kMaxComparedBytes)
    return std::nullopt;
  const std::optional<std::string> theirs = fs_.ReadFile(file.Path, kMaxComparedBytes);
  const std::optional<std::string> source = fs_.ReadFile(file.Source, kMaxComparedBytes);
  // The source as the run looked at it, not as it may have changed since.
  if (!theirs || !source || *theirs != *source ||
      static_cast<std::int64_t>(source->size()) != file.SourceStamp->Size)
    return std::nullopt;
  return there;
}

TPut TGalleryWriter::PutText(TIndexKind kind, const std::string& path, const std::string& text,
                             const TWriteText& write) {
  if (!FolderInside(path)) {
    Note(path, std::nullopt);
    lastOutside_ = path;
    return TPut::Outside;
  }
  RemoveLeftTemporaryFiles(path);
  const std::optional<TIndexRecord> record = index_.Find(path);
  const std::string fingerprint = TextFingerprint(text);
  // The text the gallery wrote, unchanged since: the file need not be read.
  if (record && record->Kind == kind && record->Fingerprint == fingerprint) {
    const std::optional<TFileStamp> entry = fs_.EntryStamp(path);
    if (entry && *entry == record->File) {
      index_.Keep(path);
      Note(path, entry);
      return TPut::UpToDate;
    }
  }
  bool nothingThere = false;
  if (!LeadsInside(path, &nothingThere)) {
    Note(path, std::nullopt);
    lastOutside_ = path;
    return TPut::Outside;
  }
  const std::optional<TFileStamp> before =
      nothingThere ? std::nullopt : fs_.Stamp(path);
  auto recordAs = [&](const TFileStamp& stamp) {
    TIndexRecord now;
    now.Kind = kind;
    now.Path = path;
    now.File = stamp;
    now.Fingerprint = fingerprint;
    now.ContentHash = ContentHashOf(text);
    index_.Record(now);
  };
  if (before && before->Size == static_cast<std::int64_t>(text.size())) {
    const std::optional<std::string> old =
        fs_.ReadFile(path, static_cast<std::int64_t>(text.size()));
    if (old && *old == text) {
      recordAs(*before);
      Note(path, before);
      return TPut::UpToDate;
    }
  }
  // A page that is there, other than this run makes it, and that the index
  // does not know as the gallery's own, unchanged: the user's work (edited
  // by hand, or never the gallery's). It stays, beside, under a backup
  // name; one that cannot be kept so is not replaced. Not when the user
  // agreed beforehand to have every file replaced.
  if (kind == TIndexKind::Page && !(rewrite_ & Bit(kind)) && before &&
      !(record && record->File == *before)) {
    const std::optional<std::string> backup = KeepAside(path);
    if (!backup) {
      index_.Keep(path);
      Note(path, std::nullopt);
      return TPut::Refused;
    }
    keptAside_.emplace_back(path, *backup);
  }
  if (record) index_.Forget(path);
  if (!write(path, text)) {
    Note(path, std::nullopt);
    return TPut::Failed;
  }
  const std::optional<TFileStamp> written = fs_.Stamp(path);
  Note(path, written);
  if (written) recordAs(*written);
  return TPut::Written;
}

std::optional<std::string> TGalleryWriter::KeepAside(const std::string& path) {
  constexpr std::int64_t kMaxKeptBytes = std::int64_t{64} << 20;
  const std::optional<std::string> bytes = fs_.ReadFile(path, kMaxKeptBytes);
  if (!bytes) return std::nullopt;
  // The first backup name that is free, or that already holds these bytes
  // (a page kept aside before and not touched since).
  for (int n = 1; n <= 99; ++n) {
    const std::string backup =
        path + std::string(kKeptAsideSuffix) + (n == 1 ? "" : "-" + std::to_string(n));
    if (!FolderInside(backup)) return std::nullopt;
    bool nothingThere = false;
    if (!LeadsInside(backup, &nothingThere)) return std::nullopt;
    if (!nothingThere && fs_.FileExists(backup)) {
      if (fs_.ReadFile(backup, kMaxKeptBytes) == bytes) return backup;
      continue;
    }
    if (!nothingThere && fs_.DirectoryExists(backup)) continue;
    return fs_.WriteFile(backup, *bytes) ? std::optional(backup) : std::nullopt;
  }
  return std::nullopt;
}

bool TGalleryWriter::FolderInside(std::string_view path) {
  // Names come from option files, rename masks and an index anybody may
  // edit, and a folder on the way may be a link: what the path leads to
  // must lie in the gallery. Asked of every file a re-run keeps, so
  // nothing is copied on the way.
  if (path.size() <= folder_.size() || path.compare(0, folder_.size(), folder_) != 0)
    return false;
  const std::string_view relative = path.substr(folder_.size());
  if (IsPathDelimiter(relative.front())) return false;
  std::size_t folderEnd = folder_.size();  // path's folder, with its separator
  for (std::size_t at = relative.size(); at > 0; --at) {
    if (IsPathDelimiter(relative[at - 1])) {
      folderEnd += at;
      break;
    }
  }
  // Only a name ".." leads up, and a path without ".." anywhere has none.
  if (relative.find("..") != std::string_view::npos) {
    for (std::size_t start = 0; start <= relative.size();) {
      std::size_t end = start;
      while (end < relative.size() && !IsPathDelimiter(relative[end])) ++end;
      if (end - start == 2 && relative.compare(start, 2, "..") == 0) return false;
      start = end + 1;
    }
  }
  const std::string_view folder = path.substr(0, folderEnd);
  if (!lastInside_.empty() && folder == lastInside_) return true;
  if (!KnownInside(folder)) return false;
  lastInside_.assign(folder);
  return true;
}

bool TGalleryWriter::KnownInside(std::string_view folder) {
  // Up to a folder known to lie inside, then down again: a folder below it
  // that is no link lies inside too (one status call each, where resolving
  // the whole path takes one for every folder on the way).
  std::vector<std::string_view> below;
  for (std::string_view at = folder; !insideFolders_.contains(at);) {
    const std::size_t slash = at.find_last_of('/', at.size() - 2);
    if (at.size() <= folder_.size() || slash == std::string_view::npos) return ResolvesInside(folder);
    below.push_back(at);
    at = at.substr(0, slash + 1);
  }
  for (auto at = below.rbegin(); at != below.rend(); ++at) {
    if (fs_.MayBeLink(std::string(at->substr(0, at->size() - 1)))) return ResolvesInside(folder);
    insideFolders_.emplace(*at);
  }
  return true;
}

bool TGalleryWriter::ResolvesInside(std::string_view folder) {
  const std::string resolved = IncludeTrailingBackslash(fs_.ResolvedPath(std::string(folder)));
  if (resolved.size() < root_.size() || resolved.compare(0, root_.size(), root_) != 0)
    return false;
  insideFolders_.emplace(folder);
  return true;
}

bool TGalleryWriter::LeadsInside(const std::string& path, bool* nothingThere) {
  // A folder that leads inside still may hold a link that leads out.
  const IRunFileSystem::TEntryLook entry = fs_.LookAtEntry(path);
  if (nothingThere) *nothingThere = entry.Nothing;
  if (!entry.MayBeLink) return true;
  const std::string resolved = fs_.ResolvedPath(path);
  return resolved.size() > root_.size() && resolved.compare(0, root_.size(), root_) == 0;
}

TGalleryWriter::TStale TGalleryWriter::SettleStale(
    bool remove, const std::function<bool(const std::string&)>& isProtected) {
  TStale counts;
  if (!index_.IsOpen()) return counts;
  for (const std::string& path : index_.NotWrittenThisRun()) {
    const std::optional<TIndexRecord> record = index_.Find(path);
    const std::optional<TFileStamp> onDisk = fs_.Stamp(path);
    // Gone, changed by hand, or not the gallery's to remove: no longer the
    // index's business.
    if (!record || !onDisk || *onDisk != record->File || !Inside(path) ||
        (isProtected && isProtected(path))) {
      index_.Forget(path);
      continue;
    }
    if (!remove) {
      ++counts.Left;
    } else if (fs_.RemoveFile(path)) {
      index_.Forget(path);
      ++counts.Removed;
      RemoveEmptyFoldersOf(path);
    }
  }
  return counts;
}

void TGalleryWriter::RemoveEmptyFoldersOf(const std::string& path) {
  // A removed album leaves its folders: each goes once its last file has,
  // up to the gallery folder; one that holds anything else stays.
  for (std::string folder = ExcludeTrailingDelimiters(FilePathOf(path));
       folder.size() > folder_.size() && folder.compare(0, folder_.size(), folder_) == 0;
       folder = ExcludeTrailingDelimiters(FilePathOf(folder))) {
    if (!fs_.DirectoryExists(folder) || !fs_.RemoveFile(folder)) break;
  }
}

TGalleryWriter::TStale TGalleryWriter::SettleRun(const TRunEnd& end) {
  TStale stale;
  if (end.Stale) {
    stale = SettleStale(end.RemoveStale, end.IsProtected);
    index_.ForgetOtherSources();
  }
  if (end.PlacesCounted) index_.ForgetOtherPlaces();
  index_.ForgetOtherFolderStates();
  return stale;
}

TListPictures TGalleryWriter::ListPicturesWithDates(const TImageGalleryList& list,
                                                    TDateTime now) {
  TListPictures pictures = ListPictures(list, [this, now](const std::string& path) {
    const std::optional<TSourceLook>& look = looks_.Look(path);
    if (!look || !look->Regular) return ReadTakenDate(path, now);
    const TFileStamp& stamp = look->Stamp;
    // A clip's date from its name or file time may have been found before
    // its container's date was read: look again.
    std::optional<TTakenDate> known = index_.FindTakenDate(path, stamp);
    if (known && (known->Source == TDateSource::Container || !IsVideoFile(path))) return *known;
    const TTakenDate date = ReadTakenDate(path, now);
    index_.RecordTakenDate(path, stamp, date);
    return date;
  });
  index_.ForgetOtherTakenDates();
  return pictures;
}

}  // namespace zelvora
