#pragma once
// What keeps a run safe while it writes: the Freeze, Continue and Abort
// flags the buttons set, the check point where they take effect, and the
// guarded writes that tell a write error (the run aborts) from a full disk
// (the run waits paused, then tries again).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "generation/RunFileSystem.h"
#include "generation/RunHost.h"

namespace zelvora {

class Bitmap;

class TRunGuards {
 public:
  TRunGuards(IRunHost& host, IRunFileSystem& fileSystem) : host_(host), fs_(fileSystem) {}

  // The buttons. Safe to call from another thread or from the host's
  // ProcessEvents; they only set the flags the run checks.
  void Freeze();    // "Free&ze": pause at the next check point
  void Continue();  // "&Continue"
  void Abort();     // "&Abort", or the window closing
  void Reset() { Continue(); }  // a fresh run: neither paused nor aborted

  bool Paused() const { return paused_; }
  bool AbortRequested() const { return abortRequested_; }

  // Waits while paused, letting the host's events run.
  void WaitWhilePaused();
  // The check point after every unit of work; true when the run must stop.
  bool CheckPoint();

  // The guarded writers: try once, and while the try failed, retry is on and
  // no abort is requested, tell a write error (abort) from a full disk (wait
  // paused, then try again). True when the last try succeeded.
  bool WriteTextFileGuarded(const std::string& path, const std::string& text, bool retry,
                            bool report);
  bool WriteJPEGFileGuarded(const std::string& path, const Bitmap& bitmap, int quality,
                            bool retry, bool report, bool progressive, bool smoothing);
  // An encoded JPEG; one the encoder failed on (nullopt) fails like a write.
  bool WriteEncodedJPEGGuarded(const std::string& path, const std::optional<std::string>& bytes,
                               int width, int height);
  bool CopyFileGuarded(const std::string& source, const std::string& target, bool retry,
                       bool report);
  // Rewrites a plain copy without its location, keeping its date.
  bool RemoveLocationGuarded(const std::string& path);
  // The write error message: the run is aborted. path and reason, where
  // given, say which file and why.
  void ShowWriteError(const std::string& path = {}, const std::string& reason = {});

 private:
  enum class TGuardKind { Text, JPEG, Copy };
  // neededSize is called only after a failure: the bytes the write needs.
  template <typename Operation, typename NeededSize>
  bool Guarded(Operation&& operation, NeededSize&& neededSize, const std::string& target,
               TGuardKind kind, bool retry, bool report);
  void ShowDiskFull(const std::string& target);

  IRunHost& host_;
  IRunFileSystem& fs_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> abortRequested_{false};
  std::mutex flagMutex_;
  std::condition_variable flagChanged_;
};

// Bytes the bitmap takes as an uncompressed BMP stream: the room a JPEG of
// it needs at most, for the full-disk test.
std::int64_t UncompressedBmpSize(int width, int height);

}  // namespace zelvora
