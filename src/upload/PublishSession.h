#pragma once
// What a publish keeps around each connection: the retries of its steps,
// the host shared by the sending threads, the cap on the bandwidth.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "upload/PublishTypes.h"
#include "upload/Target.h"

namespace zelvora {

// Keeps the bytes sent under a rate by waiting after each piece; shared by
// the sending threads.
class TThrottle {
 public:
  explicit TThrottle(std::int64_t bytesPerSecond);
  void Pace(std::int64_t bytes);

 private:
  using TClock = std::chrono::steady_clock;
  std::mutex mutex_;
  std::int64_t rate_;
  TClock::time_point start_;
  std::int64_t total_ = 0;
};

// The host, called by one sending thread at a time.
class TLockedHost : public IPublishHost {
 public:
  explicit TLockedHost(IPublishHost& host) : host_(host) {}
  bool PublishDespite(const TGalleryCheckResult& check) override;
  bool ReplaceExisting(const std::vector<std::string>& paths) override;
  void Progress(const TPublishProgress& progress) override;
  void Retrying(const TTargetError& error, int delayMs) override;
  bool StopRequested() override;

 private:
  IPublishHost& host_;
  std::mutex mutex_;
};

// The target with its connection, and every step tried again, after a
// growing pause and on a new connection, while it fails for a reason that
// may pass.
class TSession {
 public:
  TSession(ITarget& target, IPublishHost& host, const TPublishOptions& options)
      : target_(target), host_(host), options_(options) {}
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  ITarget& Target() { return target_; }

  // One attempt, for a connection the publish can do without (a server
  // that takes fewer connections at once than asked for).
  bool TryConnect();

  // Runs step (bool(TTargetError&)) until it succeeds, fails for good, the
  // attempts are spent or the user stops.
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
  bool Pause(int ms);

  ITarget& target_;
  IPublishHost& host_;
  const TPublishOptions& options_;
  bool connected_ = false;
};

}  // namespace zelvora
