/*
 * Publishes a gallery folder to one target. It lists the gallery's files and, if asked, checks the
 * gallery. It opens the gallery index, or an in-memory one when the index cannot be used, and
 * hashes each file, reusing the hash the index wrote when size and modification time match. Those
 * hashes are compared with the index's record for targetKey to decide what to send and what to
 * remove. Records of renames a killed run finished are repaired first, and the target is listed
 * only when that repair, verifying or a first publish needs it. Folders are made over the first
 * session, more connections are opened, TPublishSender sends the files, and files the gallery no
 * longer has are removed last.
 */
#include "upload/Publisher.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "generation/GalleryIndex.h"
#include "publish/IndexVouch.h"
#include "upload/PublishSender.h"
#include "upload/PublishSession.h"
#include "upload/PublishedFiles.h"
#include "util/FileUtils.h"

namespace zelvora {

namespace {

// Every folder a path lies in, outermost first: "a/b/c.jpg" gives "a", "a/b".
std::vector<std::string> FoldersOf(const std::string& path) {
  // A path without a slash yields no folders; "a/b/c.jpg" finds the slash at 1 ("a"), then at 3
  // ("a/b").
  std::vector<std::string> folders;
  for (std::size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    folders.push_back(path.substr(0, slash));
  return folders;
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
    // Only a temporary-name record with this file's size and hash counts, since a matching hash is
    // noted only once the upload was whole.
    const auto temporary = sent.find(TemporaryUploadName(files[i].Path));
    if (temporary == sent.end() || temporary->second.Size != files[i].Size ||
        temporary->second.ContentHash != hashes[i])
      continue;
    // Already recorded under its own name with this content: there is nothing to repair.
    const auto record = sent.find(files[i].Path);
    if (record != sent.end() && record->second.Size == files[i].Size &&
        record->second.ContentHash == hashes[i])
      continue;
    // Indices into files, kept in the order of files.
    arrived.push_back(i);
  }
  return arrived;
}

TPublishResult Fail(TPublishResult result, TPublishOutcome outcome, const TTargetError& error) {
  // A stopped error overrides the outcome the caller passes, so a stop is never reported as a
  // plain failure.
  result.Outcome = error.Kind == TTargetFailure::Stopped ? TPublishOutcome::Stopped : outcome;
  result.Error = error;
  return result;
}

}  // namespace

TPublishResult PublishGallery(const std::string& folder, ITarget& target,
                              const std::string& targetKey, IPublishHost& host,
                              const TPublishOptions& options) {
  TPublishResult result;
  bool readable = false;
  // result.LeftOut is filled here and stays in the result even when an early return follows.
  const std::vector<TUploadFile> files = FilesToPublish(folder, result.LeftOut, readable);
  if (!readable)
    return Fail(result, TPublishOutcome::NoGallery,
                {TTargetFailure::Other, "cannot read the gallery folder " + folder});
  if (options.Check) {
    // What the index vouches for is not decoded again.
    TIndexVouch vouch(folder);
    result.Check = CheckGallery(folder, {}, options.CheckJobs, vouch.Vouch());
    // Completed being false means the check itself could not run, which is reported like a missing
    // gallery.
    if (!result.Check.Completed)
      return Fail(result, TPublishOutcome::NoGallery,
                  {TTargetFailure::Other, "cannot check the gallery folder " + folder});
    // Problems stop the publish only when the host declines to go on despite them.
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
  // In these cases result.Recorded becomes false, and the empty in-memory record makes every file
  // go.
  if (opened == TGalleryIndex::TOpened::Unavailable || opened == TGalleryIndex::TOpened::Locked) {
    // Without a record every file goes, and nothing is removed.
    index.Open(folder, TIndexPlace::InMemory);
    result.Recorded = false;
  }
  const auto written = index.WrittenContentHashes();
  auto sent = index.PublishedTo(targetKey);
  // An empty record for this target means nothing is known to have been sent, so files already on
  // the target are asked about before being overwritten.
  const bool firstPublish = sent.empty();

  std::vector<std::string> hashes(files.size());
  std::set<std::string> current;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TUploadFile& file = files[i];
    current.insert(file.Path);
    const auto known = written.find(file.Path);
    // A file's written hash is reused only when both size and modification time still match.
    // Otherwise the file is hashed anew, and a file that cannot be read fails the publish before
    // any connection is made.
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
  // Lists the target at most once. A failed listing resets remote so that a later call tries
  // again, and leaves the reason in error.
  const auto listRemote = [&] {
    if (remote) return true;
    remote.emplace();
    if (session.Retried([&](TTargetError& e) { return target.List(*remote, e); }, error))
      return true;
    remote.reset();
    return false;
  };
  // Only a target that uploads under temporary names can leave renames that were not recorded.
  const std::vector<std::size_t> arrived = target.UploadsUnderTemporaryName()
                                               ? ArrivedUnrecorded(files, hashes, sent)
                                               : std::vector<std::size_t>();
  if (!arrived.empty()) {
    if (!listRemote()) return Fail(result, TPublishOutcome::Failed, error);
    for (const std::size_t i : arrived) {
      const std::string temporary = TemporaryUploadName(files[i].Path);
      const auto there = remote->find(files[i].Path);
      // A rename counts as done only when the temporary name is gone and the final name holds
      // exactly the file's size; for example, a 1200-byte file found as 1200 bytes with no
      // temporary object is recorded.
      if (remote->contains(temporary) || there == remote->end() || there->second != files[i].Size)
        continue;
      // sent is updated even in a dry run, so the plan below does not queue the file again; the
      // index is written only for a real run.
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
    // A file is queued when it has no record, or when its recorded size or hash differs.
    if (record == sent.end() || record->second.Size != files[i].Size ||
        record->second.ContentHash != hashes[i])
      toSend.push_back(i);
  }
  // Recorded paths the gallery no longer has, including leftover temporary names, are removed
  // later in sorted order.
  for (const auto& [path, record] : sent)
    if (!current.contains(path)) result.ToRemove.push_back(path);
  std::sort(result.ToRemove.begin(), result.ToRemove.end());

  // The target is listed only to verify, or on a first publish that has something to send.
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
      // Sorting puts the indices back into files order, which is the sending order of the phases.
      std::sort(toSend.begin(), toSend.end());
    }
    if (firstPublish) {
      std::vector<std::string> existing;
      for (const std::size_t i : toSend)
        if (remote->contains(files[i].Path)) existing.push_back(files[i].Path);
      // A dry run does not ask about existing files; it reports them in ToSend like any other
      // file.
      if (!existing.empty() && !options.DryRun && !host.ReplaceExisting(existing)) {
        result.Outcome = TPublishOutcome::Refused;
        // ToSend then names only the files the host refused to overwrite.
        result.ToSend = std::move(existing);
        return result;
      }
    }
  }
  for (const std::size_t i : toSend) {
    result.ToSend.push_back(files[i].Path);
    result.BytesToSend += files[i].Size;
  }
  // A dry run ends here with ToSend and BytesToSend filled in, as does a run with nothing to send
  // or remove.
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
  // Each folder is made once, however many files share it: "a/b/1.jpg" and "a/b/2.jpg" make "a"
  // and "a/b" once.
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
  // Connections below 1 count as 1. With Connections 8 and 20 files, the count is min(8, 20/4+1) =
  // 6, so five more. Three files give 1, so no extra connection.
  const std::size_t wanted = std::min<std::size_t>(
      static_cast<std::size_t>(std::max(options.Connections, 1)), toSend.size() / 4 + 1);
  // The loop ends early when MoreConnections is unset or yields no target.
  while (options.MoreConnections && moreTargets.size() + 1 < wanted) {
    std::unique_ptr<ITarget> more = options.MoreConnections();
    if (!more) break;
    // The session refers to *more, whose address stays the same after the unique_ptr is moved into
    // moreTargets.
    moreSessions.push_back(std::make_unique<TSession>(*more, lockedHost, options));
    moreTargets.push_back(std::move(more));
  }

  const TSendingPlan plan{files, hashes, toSend, sent};
  TPublishSender sender(plan, index, targetKey, lockedHost, throttle, progress, result);
  if (!sender.SendAll(session, moreSessions, error))
    return Fail(result, TPublishOutcome::Failed, error);
  // The extra sessions end here; the removals below use only the first session.
  moreSessions.clear();
  host.Progress(progress);
  // Only now, with every page of the new gallery in place.
  for (const std::string& path : result.ToRemove) {
    if (host.StopRequested())
      return Fail(result, TPublishOutcome::Stopped, {TTargetFailure::Stopped, "stopped"});
    if (!session.Retried([&](TTargetError& e) { return target.Remove(path, e); }, error))
      return Fail(result, TPublishOutcome::Failed, error);
    index.ForgetPublished(targetKey, path);
    // Leftover temporary names are removed, but only removed files of the gallery's own are
    // counted.
    if (!IsTemporaryUploadName(path)) ++result.FilesRemoved;
  }
  result.Outcome = TPublishOutcome::Done;
  return result;
}

}  // namespace zelvora
