#pragma once
// What a publish is told, whom it asks, and what it tells back.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "publish/GalleryCheck.h"
#include "upload/Target.h"

namespace zelvora {

struct TPublishOptions {
  bool Check = true;    // run the gallery check first
  int CheckJobs = 0;    // its threads; 0: one per core
  bool Verify = false;  // list the target and send again what differs there
  bool DryRun = false;  // only tell what would be sent and removed
  std::int64_t BytesPerSecond = 0;  // 0: as fast as it goes
  // Files sent over this many connections at once where there are enough
  // of them, each more one made by MoreConnections (unset: one).
  int Connections = 1;
  std::function<std::unique_ptr<ITarget>()> MoreConnections;
  int Attempts = 5;                 // for each step that fails transiently
  int FirstRetryDelayMs = 1000;     // doubled after every try
};

struct TPublishProgress {
  int FilesDone = 0, FilesTotal = 0;
  std::int64_t BytesDone = 0, BytesTotal = 0;
  std::string Current;
};

// With several connections, the calls may come from several threads, one
// at a time.
class IPublishHost {
 public:
  virtual ~IPublishHost() = default;
  // The check found problems: publish all the same?
  virtual bool PublishDespite(const TGalleryCheckResult& check) = 0;
  // The first publish to a target whose folder already holds files of the
  // gallery's names: replace them?
  virtual bool ReplaceExisting(const std::vector<std::string>& paths) = 0;
  virtual void Progress(const TPublishProgress& progress) {}
  // A step failed and is tried again after delayMs.
  virtual void Retrying(const TTargetError& error, int delayMs) {}
  virtual bool StopRequested() { return false; }
};

enum class TPublishOutcome {
  Done,
  CheckFailed,  // the check found problems and the host said stop
  Refused,      // the host would not replace the files already there
  Failed,       // see Error
  Stopped,
  NoGallery,    // the folder cannot be read
  InUse,        // a run holds the gallery's index
};

struct TPublishResult {
  TPublishOutcome Outcome = TPublishOutcome::Failed;
  TTargetError Error;
  // What was to be sent and removed (all of it for a dry run).
  std::vector<std::string> ToSend, ToRemove;
  std::int64_t BytesToSend = 0;
  int FilesSent = 0, FilesRemoved = 0;
  std::int64_t BytesSent = 0;
  std::vector<std::string> LeftOut;  // symbolic links that lead out of the gallery
  bool Recorded = true;  // false: no record could be kept, every file was sent
  TGalleryCheckResult Check;
};

}  // namespace zelvora
