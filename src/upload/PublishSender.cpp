#include "upload/PublishSender.h"

#include <algorithm>
#include <map>
#include <thread>
#include <utility>


namespace zelvora {

namespace {

using TRecord = std::vector<std::pair<std::string, TGalleryIndex::TPublishedFile>>;

}  // namespace

TPublishSender::TPublishSender(const TSendingPlan& plan, TGalleryIndex& index,
                               std::string targetKey, TLockedHost& host, TThrottle& throttle,
                               TPublishProgress& progress, TPublishResult& result)
    : plan_(plan),
      index_(index),
      targetKey_(std::move(targetKey)),
      host_(host),
      throttle_(throttle),
      progress_(progress),
      result_(result) {}

bool TPublishSender::SendAll(TSession& first, std::vector<std::unique_ptr<TSession>>& more,
                             TTargetError& error) {
  const std::vector<std::size_t>& toSend = plan_.ToSend;
  std::vector<char> usable(more.size(), 1);  // each thread its own
  // Phase by phase: within one the files go over every connection at once.
  while (next_ < toSend.size()) {
    const int phase = SendingPhaseOf(plan_.Files[toSend[next_]].Path);
    phaseEnd_ = next_;
    while (phaseEnd_ < toSend.size() &&
           SendingPhaseOf(plan_.Files[toSend[phaseEnd_]].Path) == phase)
      ++phaseEnd_;
    const std::size_t files = phaseEnd_ - next_;
    sharers_ = std::min(more.size() + 1, files);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < more.size() && k + 1 < files; ++k) {
      threads.emplace_back([&, k] {
        if (!usable[k]) return;
        if (!more[k]->TryConnect()) {
          usable[k] = 0;
          return;
        }
        SendShares(*more[k]);
      });
    }
    SendShares(first);
    for (std::thread& thread : threads) thread.join();
    if (failed_) {
      error = failure_;
      return false;
    }
  }
  return true;
}

void TPublishSender::SendShares(TSession& through) {
  for (;;) {
    const std::vector<std::size_t> share = TakeShare(through.Target());
    if (share.empty()) return;
    if (host_.StopRequested()) return Failed({TTargetFailure::Stopped, "stopped"});
    if (!SendShare(through, share)) return;
  }
}

std::vector<std::size_t> TPublishSender::TakeShare(ITarget& target) {
  // As many files as the target overlaps, no more than leaves the other
  // connections their part.
  const std::lock_guard lock(mutex_);
  if (failed_ || next_ >= phaseEnd_) return {};
  const std::size_t take = std::clamp<std::size_t>((phaseEnd_ - next_) / sharers_, 1,
                                                   std::max<std::size_t>(target.FilesAtOnce(), 1));
  const auto from = plan_.ToSend.begin() + static_cast<std::ptrdiff_t>(next_);
  next_ += take;
  return {from, from + static_cast<std::ptrdiff_t>(take)};
}

bool TPublishSender::SendShare(TSession& through, const std::vector<std::size_t>& share) {
  ITarget& to = through.Target();
  std::vector<ITarget::TUploadJob> jobs;
  std::vector<std::pair<std::string, std::string>> moves;
  TRecord noted;
  for (const std::size_t i : share) {
    const std::string temporary = TemporaryUploadName(plan_.Files[i].Path);
    jobs.push_back({plan_.Files[i].Local, temporary});
    moves.emplace_back(temporary, plan_.Files[i].Path);
    noted.push_back({temporary, {-1, plan_.Hashes[i]}});
  }
  // The temporary files are noted before they are made, so that a publish
  // killed meanwhile still removes them later; their sizes only once they
  // are whole, so that the next publish can tell a rename that happened
  // but was not recorded.
  {
    const std::lock_guard lock(mutex_);
    progress_.Current = plan_.Files[share.front()].Path;
    index_.UpdatePublished(targetKey_, noted, {});
  }
  const auto sentBytes = [this](std::int64_t bytes) { return SentBytes(bytes); };
  TTargetError uploadError, renameError;
  std::vector<bool> uploaded(share.size(), false);
  const bool uploadedAll = through.Retried(
      [&](TTargetError& e) { return to.UploadAll(jobs, sentBytes, uploaded, e); }, uploadError);
  // After a failure that left the connection standing, what arrived whole
  // still goes into place, once, as it would have file by file.
  std::vector<std::size_t> whole;
  for (std::size_t k = 0; k < share.size(); ++k)
    if (uploaded[k]) whole.push_back(k);
  if (!uploadedAll && (uploadError.Kind == TTargetFailure::Transient || whole.empty())) {
    Failed(uploadError);
    return false;
  }
  TRecord wholeNoted;
  std::vector<std::pair<std::string, std::string>> wholeMoves;
  std::vector<std::string> replaced;
  for (const std::size_t k : whole) {
    const TUploadFile& file = plan_.Files[share[k]];
    wholeNoted.push_back({moves[k].first, {file.Size, plan_.Hashes[share[k]]}});
    wholeMoves.push_back(moves[k]);
    // A target that cannot replace at once has the old file away for a
    // moment: until the new one is recorded, the old one is not vouched for.
    if (plan_.Sent.contains(file.Path)) replaced.push_back(file.Path);
  }
  {
    const std::lock_guard lock(mutex_);
    index_.UpdatePublished(targetKey_, wholeNoted, replaced);
  }
  std::vector<bool> placed(whole.size(), false);
  const auto renameAll = [&](TTargetError& e) { return to.RenameAll(wholeMoves, placed, e); };
  bool renamed = uploadedAll ? through.Retried(renameAll, renameError) : renameAll(renameError);
  // A connection lost after the server renamed but before it answered
  // leaves the retry without its temporary file: the server shows whether
  // the file is in place, and what is left is renamed.
  if (!renamed && uploadedAll && renameError.Kind == TTargetFailure::Other &&
      to.UploadsUnderTemporaryName()) {
    std::vector<std::int64_t> sizes;
    for (const std::size_t k : whole) sizes.push_back(plan_.Files[share[k]].Size);
    if (TakeLostRenames(through, wholeMoves, sizes, placed))
      renamed = through.Retried(renameAll, renameError);
  }
  TRecord arrived;
  std::vector<std::string> gone;
  for (std::size_t w = 0; w < whole.size(); ++w) {
    if (!placed[w]) continue;
    const std::size_t i = share[whole[w]];
    arrived.push_back({plan_.Files[i].Path, {plan_.Files[i].Size, plan_.Hashes[i]}});
    gone.push_back(wholeMoves[w].first);
  }
  TPublishProgress now;
  {
    const std::lock_guard lock(mutex_);
    index_.UpdatePublished(targetKey_, arrived, gone);
    result_.FilesSent += static_cast<int>(arrived.size());
    progress_.FilesDone += static_cast<int>(arrived.size());
    now = progress_;
  }
  host_.Progress(now);
  if (!uploadedAll) {
    Failed(uploadError);
    return false;
  }
  if (!renamed) {
    Failed(renameError);
    return false;
  }
  return true;
}

bool TPublishSender::TakeLostRenames(TSession& through,
                                     const std::vector<std::pair<std::string, std::string>>& moves,
                                     const std::vector<std::int64_t>& sizes,
                                     std::vector<bool>& placed) {
  std::map<std::string, std::int64_t> there;
  TTargetError listError;
  if (!through.Retried([&](TTargetError& e) { return through.Target().List(there, e); },
                       listError))
    return false;
  bool took = false;
  for (std::size_t w = 0; w < moves.size(); ++w) {
    if (placed[w] || there.contains(moves[w].first)) continue;
    const auto file = there.find(moves[w].second);
    if (file == there.end() || file->second != sizes[w]) continue;
    placed[w] = true;
    took = true;
  }
  return took;
}

bool TPublishSender::SentBytes(std::int64_t bytes) {
  throttle_.Pace(bytes);
  TPublishProgress now;
  {
    const std::lock_guard lock(mutex_);
    progress_.BytesDone += bytes;
    result_.BytesSent += bytes;
    now = progress_;
  }
  host_.Progress(now);
  return !host_.StopRequested();
}

void TPublishSender::Failed(const TTargetError& error) {
  const std::lock_guard lock(mutex_);
  if (!failed_) failure_ = error;
  failed_ = true;
}

}  // namespace zelvora
