#include "upload/Publisher.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "generation/GalleryIndex.h"
#include "publish/IndexVouch.h"
#include "upload/PublishedFiles.h"
#include "util/FileUtils.h"

namespace zelvora {

namespace {

using TClock = std::chrono::steady_clock;

// Keeps the bytes sent under a rate by waiting after each piece.
class TThrottle {
 public:
  explicit TThrottle(std::int64_t bytesPerSecond)
      : rate_(bytesPerSecond), start_(TClock::now()) {}
  void Pace(std::int64_t bytes) {
    if (rate_ <= 0) return;
    TClock::time_point due;
    {
      const std::lock_guard lock(mutex_);
      total_ += bytes;
      due = start_ + std::chrono::microseconds(total_ * 1'000'000 / rate_);
    }
    if (due > TClock::now()) std::this_thread::sleep_until(due);
  }

 private:
  std::mutex mutex_;
  std::int64_t rate_;
  TClock::time_point start_;
  std::int64_t total_ = 0;
};

// The target with its connection, and every step tried again, after a
// growing pause and on a new connection, while it fails for a reason that
// may pass.
class TSession {
 public:
  TSession(ITarget& target, IPublishHost& host, const TPublishOptions& options)
      : target_(target), host_(host), options_(options) {}
  ~TSession() {
    if (connected_) target_.Disconnect();
  }

  ITarget& Target() { return target_; }

  // One attempt, for a connection the publish can do without (a server
  // that takes fewer connections at once than asked for).
  bool TryConnect() {
    if (connected_) return true;
    TTargetError ignored;
    connected_ = target_.Connect(ignored);
    return connected_;
  }

  template <typename TStep>
  bool Retried(TStep step, TTargetError& error) {
    int delay = options_.FirstRetryDelayMs;
    for (int attempt = 1;; ++attempt) {
      error = {};
      if (!connected_) connected_ = target_.Connect(error);
      if (connected_) {
        if (step(error)) return true;
        if (error.Kind == TTargetFailure::Transient) {
          target_.Disconnect();
          connected_ = false;
        }
      }
      if (error.Kind != TTargetFailure::Transient || attempt >= options_.Attempts) return false;
      host_.Retrying(error, delay);
      if (!Pause(delay)) {
        error = {TTargetFailure::Stopped, "stopped"};
        return false;
      }
      delay *= 2;
    }
  }

 private:
  // Waits, looking whether the user stops meanwhile.
  bool Pause(int ms) {
    const auto end = TClock::now() + std::chrono::milliseconds(ms);
    while (TClock::now() < end) {
      if (host_.StopRequested()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50)));
    }
    return true;
  }

  ITarget& target_;
  IPublishHost& host_;
  const TPublishOptions& options_;
  bool connected_ = false;
};

// The host, called by one sending thread at a time.
class TLockedHost : public IPublishHost {
 public:
  explicit TLockedHost(IPublishHost& host) : host_(host) {}
  bool PublishDespite(const TGalleryCheckResult& check) override {
    const std::lock_guard lock(mutex_);
    return host_.PublishDespite(check);
  }
  bool ReplaceExisting(const std::vector<std::string>& paths) override {
    const std::lock_guard lock(mutex_);
    return host_.ReplaceExisting(paths);
  }
  void Progress(const TPublishProgress& progress) override {
    const std::lock_guard lock(mutex_);
    host_.Progress(progress);
  }
  void Retrying(const TTargetError& error, int delayMs) override {
    const std::lock_guard lock(mutex_);
    host_.Retrying(error, delayMs);
  }
  bool StopRequested() override {
    const std::lock_guard lock(mutex_);
    return host_.StopRequested();
  }

 private:
  IPublishHost& host_;
  std::mutex mutex_;
};

// Every folder a path lies in, outermost first: "a/b/c.jpg" gives "a", "a/b".
std::vector<std::string> FoldersOf(const std::string& path) {
  std::vector<std::string> folders;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    folders.push_back(path.substr(0, slash));
  return folders;
}

bool IsTemporaryUploadName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, 16, ".zelvora-upload-") == 0 &&
         path.ends_with(".tmp");
}

// The files a killed publish may have renamed into place without recording
// so: their temporary name is recorded with the size and hash of this very
// content, which is noted only once the upload was whole. Whether the rename
// happened, the server tells.
std::vector<std::size_t> ArrivedUnrecorded(
    const std::vector<TUploadFile>& files, const std::vector<std::string>& hashes,
    const std::unordered_map<std::string, TGalleryIndex::TPublishedFile>& sent) {
  std::vector<std::size_t> arrived;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto temporary = sent.find(TemporaryUploadName(files[i].Path));
    if (temporary == sent.end() || temporary->second.Size != files[i].Size ||
        temporary->second.ContentHash != hashes[i])
      continue;
    const auto record = sent.find(files[i].Path);
    if (record != sent.end() && record->second.Size == files[i].Size &&
        record->second.ContentHash == hashes[i])
      continue;
    arrived.push_back(i);
  }
  return arrived;
}

TPublishResult Fail(TPublishResult result, TPublishOutcome outcome, const TTargetError& error) {
  result.Outcome = error.Kind == TTargetFailure::Stopped ? TPublishOutcome::Stopped : outcome;
  result.Error = error;
  return result;
}

}  // namespace

std::string TemporaryUploadName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, nameStart) + ".zelvora-upload-" + path.substr(nameStart) + ".tmp";
}

TPublishResult PublishGallery(const std::string& folder, ITarget& target,
                              const std::string& targetKey, IPublishHost& host,
                              const TPublishOptions& options) {
  TPublishResult result;
  bool readable = false;
  const std::vector<TUploadFile> files = FilesToPublish(folder, result.LeftOut, readable);
  if (!readable)
    return Fail(result, TPublishOutcome::NoGallery,
                {TTargetFailure::Other, "cannot read the gallery folder " + folder});
  if (options.Check) {
    // What the index vouches for is not decoded again.
    TIndexVouch vouch(folder);
    result.Check = CheckGallery(folder, {}, options.CheckJobs, vouch.Vouch());
    if (!result.Check.Completed)
      return Fail(result, TPublishOutcome::NoGallery,
                  {TTargetFailure::Other, "cannot check the gallery folder " + folder});
    if (!result.Check.Problems.empty() && !host.PublishDespite(result.Check)) {
      result.Outcome = TPublishOutcome::CheckFailed;
      return result;
    }
  }

  TGalleryIndex index;
  const TGalleryIndex::TOpened opened = index.Open(folder);
  if (opened == TGalleryIndex::TOpened::InUse)
    return Fail(result, TPublishOutcome::InUse,
                {TTargetFailure::Other, "a run is making the gallery in " + folder});
  if (opened == TGalleryIndex::TOpened::Unavailable || opened == TGalleryIndex::TOpened::Locked) {
    // Without a record every file goes, and nothing is removed.
    index.Open(folder, TIndexPlace::InMemory);
    result.Recorded = false;
  }
  const auto written = index.WrittenContentHashes();
  auto sent = index.PublishedTo(targetKey);
  const bool firstPublish = sent.empty();

  std::vector<std::string> hashes(files.size());
  std::set<std::string> current;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TUploadFile& file = files[i];
    current.insert(file.Path);
    const auto known = written.find(file.Path);
    if (known != written.end() && known->second.Size == file.Size &&
        known->second.ModifiedNs == file.ModifiedNs) {
      hashes[i] = known->second.ContentHash;
    } else if (std::optional<std::string> hash = FileContentHash(file.Local)) {
      hashes[i] = std::move(*hash);
    } else {
      return Fail(result, TPublishOutcome::Failed,
                  {TTargetFailure::Other, "cannot read " + file.Local});
    }
  }

  TLockedHost lockedHost(host);
  TSession session(target, lockedHost, options);
  TTargetError error;
  std::optional<std::map<std::string, std::int64_t>> remote;
  const auto listRemote = [&] {
    if (remote) return true;
    remote.emplace();
    if (session.Retried([&](TTargetError& e) { return target.List(*remote, e); }, error))
      return true;
    remote.reset();
    return false;
  };
  const std::vector<std::size_t> arrived = target.UploadsUnderTemporaryName()
                                               ? ArrivedUnrecorded(files, hashes, sent)
                                               : std::vector<std::size_t>();
  if (!arrived.empty()) {
    if (!listRemote()) return Fail(result, TPublishOutcome::Failed, error);
    for (const std::size_t i : arrived) {
      const std::string temporary = TemporaryUploadName(files[i].Path);
      const auto there = remote->find(files[i].Path);
      if (remote->contains(temporary) || there == remote->end() || there->second != files[i].Size)
        continue;
      sent[files[i].Path] = {files[i].Size, hashes[i]};
      sent.erase(temporary);
      if (options.DryRun) continue;
      index.RecordPublished(targetKey, files[i].Path, {files[i].Size, hashes[i]});
      index.ForgetPublished(targetKey, temporary);
    }
  }

  std::vector<std::size_t> toSend;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto record = sent.find(files[i].Path);
    if (record == sent.end() || record->second.Size != files[i].Size ||
        record->second.ContentHash != hashes[i])
      toSend.push_back(i);
  }
  for (const auto& [path, record] : sent)
    if (!current.contains(path)) result.ToRemove.push_back(path);
  std::sort(result.ToRemove.begin(), result.ToRemove.end());

  if (options.Verify || (firstPublish && !toSend.empty())) {
    if (!listRemote()) return Fail(result, TPublishOutcome::Failed, error);
    if (options.Verify) {
      // What the record says arrived but the target lacks, or holds at
      // another size, goes again.
      const std::set<std::size_t> queued(toSend.begin(), toSend.end());
      for (std::size_t i = 0; i < files.size(); ++i) {
        const auto there = remote->find(files[i].Path);
        if (!queued.contains(i) && (there == remote->end() || there->second != files[i].Size))
          toSend.push_back(i);
      }
      std::sort(toSend.begin(), toSend.end());
    }
    if (firstPublish) {
      std::vector<std::string> existing;
      for (const std::size_t i : toSend)
        if (remote->contains(files[i].Path)) existing.push_back(files[i].Path);
      if (!existing.empty() && !options.DryRun && !host.ReplaceExisting(existing)) {
        result.Outcome = TPublishOutcome::Refused;
        result.ToSend = std::move(existing);
        return result;
      }
    }
  }
  for (const std::size_t i : toSend) {
    result.ToSend.push_back(files[i].Path);
    result.BytesToSend += files[i].Size;
  }
  if (options.DryRun || (toSend.empty() && result.ToRemove.empty())) {
    result.Outcome = TPublishOutcome::Done;
    return result;
  }

  TThrottle throttle(options.BytesPerSecond);
  TPublishProgress progress;
  progress.FilesTotal = static_cast<int>(toSend.size());
  progress.BytesTotal = result.BytesToSend;
  // What is to come shows before the folders are made and the first bytes go.
  lockedHost.Progress(progress);
  // The folders first, over the first connection, which also settles the
  // login and the host key before any other connection is made.
  if (!session.Retried([](TTargetError&) { return true; }, error))
    return Fail(result, TPublishOutcome::Failed, error);
  std::set<std::string> folders;
  for (const std::size_t i : toSend) {
    for (const std::string& parent : FoldersOf(files[i].Path)) {
      if (folders.contains(parent)) continue;
      if (host.StopRequested())
        return Fail(result, TPublishOutcome::Stopped, {TTargetFailure::Stopped, "stopped"});
      if (!session.Retried([&](TTargetError& e) { return target.MakeFolder(parent, e); }, error))
        return Fail(result, TPublishOutcome::Failed, error);
      folders.insert(parent);
    }
  }

  // More connections pay where many files wait for the round trips of
  // each; a few files are not worth a login.
  std::vector<std::unique_ptr<ITarget>> moreTargets;
  std::vector<std::unique_ptr<TSession>> moreSessions;
  const std::size_t wanted = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(options.Connections, 1)), toSend.size() / 4 + 1);
  while (options.MoreConnections && moreTargets.size() + 1 < wanted) {
    std::unique_ptr<ITarget> more = options.MoreConnections();
    if (!more) break;
    moreSessions.push_back(std::make_unique<TSession>(*more, lockedHost, options));
    moreTargets.push_back(std::move(more));
  }

  std::vector<char> usable(moreSessions.size(), 1);  // each thread its own
  std::mutex mutex;  // guards the index, the progress, the result and the queue
  TTargetError failure;
  bool failed = false;
  std::size_t next = 0, phaseEnd = 0;
  const auto fail = [&](const TTargetError& e) {
    const std::lock_guard lock(mutex);
    if (!failed) failure = e;
    failed = true;
  };
  // Each connection takes a share of the phase's files at a time, as many as
  // its target overlaps (no more than leaves the others their part), and
  // records each step of the share in one transaction.
  std::size_t sharers = 1;
  const auto send = [&](TSession& through) {
    for (;;) {
      std::vector<std::size_t> share;
      {
        const std::lock_guard lock(mutex);
        if (failed || next >= phaseEnd) return;
        const std::size_t take = std::clamp<std::size_t>(
            (phaseEnd - next) / sharers, 1, std::max<std::size_t>(through.Target().FilesAtOnce(), 1));
        share.assign(toSend.begin() + static_cast<std::ptrdiff_t>(next),
                     toSend.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
      }
      if (lockedHost.StopRequested()) return fail({TTargetFailure::Stopped, "stopped"});
      ITarget& to = through.Target();
      std::vector<ITarget::TUploadJob> jobs;
      std::vector<std::pair<std::string, std::string>> moves;
      std::vector<std::pair<std::string, TGalleryIndex::TPublishedFile>> noted;
      for (const std::size_t i : share) {
        const std::string temporary = TemporaryUploadName(files[i].Path);
        jobs.push_back({files[i].Local, temporary});
        moves.emplace_back(temporary, files[i].Path);
        noted.push_back({temporary, {-1, hashes[i]}});
      }
      // The temporary files are noted before they are made, so that a
      // publish killed meanwhile still removes them later; their sizes only
      // once they are whole (see ArrivedUnrecorded).
      {
        const std::lock_guard lock(mutex);
        progress.Current = files[share.front()].Path;
        index.UpdatePublished(targetKey, noted, {});
      }
      const auto sentBytes = [&](std::int64_t bytes) {
        throttle.Pace(bytes);
        TPublishProgress now;
        {
          const std::lock_guard lock(mutex);
          progress.BytesDone += bytes;
          result.BytesSent += bytes;
          now = progress;
        }
        lockedHost.Progress(now);
        return !lockedHost.StopRequested();
      };
      TTargetError uploadError, renameError;
      std::vector<bool> uploaded(share.size(), false);
      const bool uploadedAll = through.Retried(
          [&](TTargetError& e) { return to.UploadAll(jobs, sentBytes, uploaded, e); }, uploadError);
      // After a failure that left the connection standing, what arrived whole
      // still goes into place, once, as it would have file by file.
      std::vector<std::size_t> whole;
      for (std::size_t k = 0; k < share.size(); ++k)
        if (uploaded[k]) whole.push_back(k);
      if (!uploadedAll && (uploadError.Kind == TTargetFailure::Transient || whole.empty()))
        return fail(uploadError);
      std::vector<std::pair<std::string, TGalleryIndex::TPublishedFile>> wholeNoted;
      std::vector<std::pair<std::string, std::string>> wholeMoves;
      std::vector<std::string> replaced;
      for (const std::size_t k : whole) {
        const TUploadFile& file = files[share[k]];
        wholeNoted.push_back({moves[k].first, {file.Size, hashes[share[k]]}});
        wholeMoves.push_back(moves[k]);
        // A target that cannot replace at once has the old file away for a
        // moment: until the new one is recorded, the old one is not vouched for.
        if (sent.contains(file.Path)) replaced.push_back(file.Path);
      }
      {
        const std::lock_guard lock(mutex);
        index.UpdatePublished(targetKey, wholeNoted, replaced);
      }
      std::vector<bool> placed(whole.size(), false);
      const auto renameAll = [&](TTargetError& e) { return to.RenameAll(wholeMoves, placed, e); };
      const bool renamed = uploadedAll ? through.Retried(renameAll, renameError)
                                       : renameAll(renameError);
      std::vector<std::pair<std::string, TGalleryIndex::TPublishedFile>> arrived;
      std::vector<std::string> gone;
      for (std::size_t w = 0; w < whole.size(); ++w) {
        if (!placed[w]) continue;
        const TUploadFile& file = files[share[whole[w]]];
        arrived.push_back({file.Path, {file.Size, hashes[share[whole[w]]]}});
        gone.push_back(wholeMoves[w].first);
      }
      TPublishProgress now;
      {
        const std::lock_guard lock(mutex);
        index.UpdatePublished(targetKey, arrived, gone);
        result.FilesSent += static_cast<int>(arrived.size());
        progress.FilesDone += static_cast<int>(arrived.size());
        now = progress;
      }
      lockedHost.Progress(now);
      if (!uploadedAll) return fail(uploadError);
      if (!renamed) return fail(renameError);
    }
  };
  // Phase by phase: within one the files go over every connection at once.
  while (next < toSend.size()) {
    const int phase = SendingPhaseOf(files[toSend[next]].Path);
    phaseEnd = next;
    while (phaseEnd < toSend.size() && SendingPhaseOf(files[toSend[phaseEnd]].Path) == phase)
      ++phaseEnd;
    std::vector<std::thread> threads;
    sharers = std::min(moreSessions.size() + 1, phaseEnd - next);
    for (std::size_t k = 0; k < moreSessions.size() && k + 1 < phaseEnd - next; ++k) {
      threads.emplace_back([&, k] {
        if (!usable[k]) return;
        if (!moreSessions[k]->TryConnect()) {
          usable[k] = 0;
          return;
        }
        send(*moreSessions[k]);
      });
    }
    send(session);
    for (std::thread& thread : threads) thread.join();
    if (failed) return Fail(result, TPublishOutcome::Failed, failure);
  }
  moreSessions.clear();
  host.Progress(progress);
  // Only now, with every page of the new gallery in place.
  for (const std::string& path : result.ToRemove) {
    if (host.StopRequested())
      return Fail(result, TPublishOutcome::Stopped, {TTargetFailure::Stopped, "stopped"});
    if (!session.Retried([&](TTargetError& e) { return target.Remove(path, e); }, error))
      return Fail(result, TPublishOutcome::Failed, error);
    index.ForgetPublished(targetKey, path);
    if (!IsTemporaryUploadName(path)) ++result.FilesRemoved;
  }
  result.Outcome = TPublishOutcome::Done;
  return result;
}

}  // namespace zelvora
