/*
 * Paces the sending threads against one shared byte count and passes every host call through one
 * mutex. It also disconnects a session on destruction only when it is connected. A pause is cut
 * into sleeps of at most 50 ms, so a stop is noticed soon.
 */
#include "upload/PublishSession.h"

#include <algorithm>
#include <thread>

namespace zelvora {

TThrottle::TThrottle(std::int64_t bytesPerSecond)
    : rate_(bytesPerSecond), start_(TClock::now()) {}

void TThrottle::Pace(std::int64_t bytes) {
  // A rate of zero or less means no limit.
  if (rate_ <= 0) return;
  TClock::time_point due;
  {
    const std::lock_guard lock(mutex_);
    total_ += bytes;
    // The time by which total_ bytes are due at the rate: 3,000,000 bytes at 1,000,000 per second
    // are due 3 s after start_. The sleep happens outside the lock.
    due = start_ + std::chrono::microseconds(total_ * 1'000'000 / rate_);
  }
  if (due > TClock::now()) std::this_thread::sleep_until(due);
}

bool TLockedHost::PublishDespite(const TGalleryCheckResult& check) {
  const std::lock_guard lock(mutex_);
  return host_.PublishDespite(check);
}

bool TLockedHost::ReplaceExisting(const std::vector<std::string>& paths) {
  const std::lock_guard lock(mutex_);
  return host_.ReplaceExisting(paths);
}

void TLockedHost::Progress(const TPublishProgress& progress) {
  const std::lock_guard lock(mutex_);
  host_.Progress(progress);
}

void TLockedHost::Retrying(const TTargetError& error, int delayMs) {
  const std::lock_guard lock(mutex_);
  host_.Retrying(error, delayMs);
}

bool TLockedHost::StopRequested() {
  const std::lock_guard lock(mutex_);
  return host_.StopRequested();
}

TSession::~TSession() {
  if (connected_) target_.Disconnect();
}

bool TSession::TryConnect() {
  if (connected_) return true;
  TTargetError ignored;
  // The error is dropped because the caller goes on without this connection.
  connected_ = target_.Connect(ignored);
  return connected_;
}

bool TSession::Pause(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (host_.StopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50)));
  }
  return true;
}

}  // namespace zelvora
