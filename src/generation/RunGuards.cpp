#include "generation/RunGuards.h"

#include <chrono>

#include "imaging/Bitmap.h"
#include "imaging/ImageLoader.h"
#include "imaging/JpegWriter.h"
#include "metadata/PlaceRemoval.h"
#include "texts/InterfaceTexts.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {

namespace {

constexpr auto kPauseWait = std::chrono::milliseconds(50);

}  // namespace

std::int64_t UncompressedBmpSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  std::int64_t rowBytes = (static_cast<std::int64_t>(width) * 3 + 3) / 4 * 4;
  return 14 + 40 + rowBytes * height;
}

void TRunGuards::Freeze() {
  {
    std::lock_guard<std::mutex> lock(flagMutex_);
    paused_ = true;
    abortRequested_ = false;
  }
  flagChanged_.notify_all();
}

void TRunGuards::Continue() {
  {
    std::lock_guard<std::mutex> lock(flagMutex_);
    paused_ = false;
    abortRequested_ = false;
  }
  flagChanged_.notify_all();
}

void TRunGuards::Abort() {
  {
    std::lock_guard<std::mutex> lock(flagMutex_);
    paused_ = false;
    abortRequested_ = true;
  }
  flagChanged_.notify_all();
}

void TRunGuards::WaitWhilePaused() {
  bool waited = false;
  if (paused_) {
    host_.SetRunState(TRunState::Paused);
    waited = true;
  }
  while (paused_ && !abortRequested_) {
    host_.ProcessEvents(true);
    std::unique_lock<std::mutex> lock(flagMutex_);
    flagChanged_.wait_for(lock, kPauseWait, [this] { return !paused_ || abortRequested_; });
  }
  if (abortRequested_) paused_ = false;
  // Continue put the run back to work: Next reads "Free&ze" again.
  else if (waited) host_.SetRunState(TRunState::Running);
  host_.ProcessEvents(false);
}

bool TRunGuards::CheckPoint() {
  host_.ProcessEvents(false);
  WaitWhilePaused();
  return abortRequested_;
}

void TRunGuards::ShowDiskFull(const std::string& target) {
  std::string volume = fs_.VolumeOf(target);
  // Drive letters are shown in capitals; a POSIX mount point keeps its case,
  // or the message would name a folder that does not exist.
  if (kNativePathStyle == PathStyle::Windows) volume = UpperCase(volume);
  std::string text = InterfaceText(TextId::NoFreeSpace) + " \"" + volume + "\"\n" +
                     InterfaceText(TextId::FreeSpaceAndContinue);
  host_.ShowMessage(TRunMessage::DiskFull, InterfaceText(TextId::WriteErrorTitle), text);
}

template <typename Operation, typename NeededSize>
bool TRunGuards::Guarded(Operation&& operation, NeededSize&& neededSize,
                             const std::string& target, TGuardKind kind, bool retry,
                             bool report) {
  bool ok = operation();
  while (!ok && retry && !abortRequested_) {
    std::int64_t freeSpace = fs_.FreeSpace(target);
    std::int64_t existing = fs_.FileSize(target);
    if (existing > 0) freeSpace += existing;
    if (neededSize() < freeSpace) {
      // There is room: the failure is not the disk's size.
      const std::string link = fs_.LinkMet();
      if (report && !link.empty()) {
        // Not the disk, and not a failure to retry: a link on the way.
        ShowWriteError(link, InterfaceText(TextId::LinkOnWritePath));
      } else if (report) {
        if (kind == TGuardKind::Copy) {
          host_.ShowMessage(TRunMessage::CopyError, InterfaceText(TextId::CopyErrorTitle),
                            InterfaceText(TextId::FileCopyError) + "\n\n" + target + "\n\n" +
                                InterfaceText(TextId::CreationAborted));
        } else {
          host_.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                            InterfaceText(TextId::FileWriteError) + "\n" +
                                InterfaceText(TextId::CreationAborted));
        }
      }
      Abort();
    } else {
      host_.SetRunState(TRunState::Paused);
      if (report) ShowDiskFull(target);
      {
        std::lock_guard<std::mutex> lock(flagMutex_);
        paused_ = true;
      }
      WaitWhilePaused();
    }
    if (!abortRequested_) ok = operation();
  }
  return ok;
}

bool TRunGuards::WriteTextFileGuarded(const std::string& path, const std::string& text,
                                          bool retry, bool report) {
  return Guarded([&] { return fs_.WriteFile(path, text); },
                 [&] { return static_cast<std::int64_t>(text.size()); }, path, TGuardKind::Text,
                 retry, report);
}

bool TRunGuards::WriteJPEGFileGuarded(const std::string& path, const Bitmap& bitmap,
                                          int quality, bool retry, bool report,
                                          bool progressive, bool smoothing) {
  // Smoothing only matters when a JPEG is read back; encode once, write as
  // often as the disk needs.
  (void)smoothing;
  std::optional<std::string> bytes = EncodeBitmapAsJPEG(bitmap, quality, progressive);
  return Guarded([&] { return bytes.has_value() && fs_.WriteFile(path, *bytes); },
                 [&] { return UncompressedBmpSize(bitmap.Width(), bitmap.Height()); }, path,
                 TGuardKind::JPEG,
                 retry, report);
}

bool TRunGuards::WriteEncodedJPEGGuarded(const std::string& path,
                                             const std::optional<std::string>& bytes, int width,
                                             int height) {
  // A picture the encoder failed on is a write that fails, as if encoded here.
  return Guarded([&] { return bytes.has_value() && fs_.WriteFile(path, *bytes); },
                 [&] { return UncompressedBmpSize(width, height); }, path, TGuardKind::JPEG, true,
                 true);
}

bool TRunGuards::CopyFileGuarded(const std::string& source, const std::string& target,
                                     bool retry, bool report) {
  return Guarded([&] { return fs_.CopyFile(source, target); },
                 [&] { return fs_.FileSize(source); }, target,
                 TGuardKind::Copy, retry, report);
}

bool TRunGuards::RemoveLocationGuarded(const std::string& path) {
  // Plain copies carry their picture's metadata; converted and reduced
  // copies get theirs written without the place, thumbnails none. A copy
  // whose metadata cannot be edited stays as it is, and the gallery check
  // names it.
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxPictureFileBytes);
  if (!bytes || RemovePlaceTaken(*bytes) != TPlaceRemoval::Removed) return true;
  const TDateTime date = FileDateOf(path);
  if (!Guarded([&] { return fs_.WriteFile(path, *bytes); },
               [&] { return static_cast<std::int64_t>(bytes->size()); }, path, TGuardKind::Text,
               true, true))
    return false;
  fs_.SetFileDate(path, date);
  return true;
}

void TRunGuards::ShowWriteError(const std::string& path, const std::string& reason) {
  std::string text = InterfaceText(TextId::FileWriteError) + "\n";
  if (!path.empty()) text += "\n" + path + "\n" + (reason.empty() ? "" : reason + "\n") + "\n";
  host_.ShowMessage(TRunMessage::WriteError, InterfaceText(TextId::WriteErrorTitle),
                    text + InterfaceText(TextId::CreationAborted));
}

}  // namespace zelvora
