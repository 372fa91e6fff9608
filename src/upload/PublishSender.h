#pragma once
// Sends the files a publish found to be sent: phase by phase (each whole
// before the next begins), within a phase over every connection at once,
// each connection a share of files at a time, each under its temporary name
// and renamed into place. Every step of a share goes into the publish
// record in one transaction, so that a publish killed at any moment knows
// what arrived.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "generation/GalleryIndex.h"
#include "upload/PublishSession.h"
#include "upload/PublishedFiles.h"

namespace zelvora {

// What is to go, and what the record says went before.
struct TSendingPlan {
  const std::vector<TUploadFile>& Files;
  const std::vector<std::string>& Hashes;  // of each file's content
  const std::vector<std::size_t>& ToSend;  // into Files, in sending order
  const std::unordered_map<std::string, TGalleryIndex::TPublishedFile>& Sent;
};

class TPublishSender {
 public:
  TPublishSender(const TSendingPlan& plan, TGalleryIndex& index, std::string targetKey,
                 TLockedHost& host, TThrottle& throttle, TPublishProgress& progress,
                 TPublishResult& result);

  // Sends over first and, where a phase has files enough, the more sessions;
  // a more session that cannot connect is done without. False with error
  // at the first failure that retries could not mend.
  bool SendAll(TSession& first, std::vector<std::unique_ptr<TSession>>& more,
               TTargetError& error);

 private:
  // Takes shares of the current phase until it is sent or something failed.
  void SendShares(TSession& through);
  // The next share for a connection: empty when the phase is taken.
  std::vector<std::size_t> TakeShare(ITarget& target);
  bool SendShare(TSession& through, const std::vector<std::size_t>& share);
  // Marks the moves whose temporary file is gone from the target while the
  // file stands in its place at its size: renamed, the answer lost. True
  // when it marked any.
  bool TakeLostRenames(TSession& through,
                       const std::vector<std::pair<std::string, std::string>>& moves,
                       const std::vector<std::int64_t>& sizes, std::vector<bool>& placed);
  bool SentBytes(std::int64_t bytes);
  void Failed(const TTargetError& error);

  const TSendingPlan& plan_;
  TGalleryIndex& index_;
  const std::string targetKey_;
  TLockedHost& host_;
  TThrottle& throttle_;
  TPublishProgress& progress_;
  TPublishResult& result_;

  std::mutex mutex_;  // guards the index, the progress, the result and what follows
  std::size_t next_ = 0, phaseEnd_ = 0, sharers_ = 1;
  bool failed_ = false;
  TTargetError failure_;
};

}  // namespace zelvora
