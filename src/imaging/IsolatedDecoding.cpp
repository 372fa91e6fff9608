#include "imaging/IsolatedDecoding.h"

#include <chrono>
#include <thread>

#include "util/HelperProcess.h"
#include "util/ProgramFiles.h"

namespace zelvora::imaging_detail {
namespace {

constexpr char kHelperName[] = "zelvora-decode";
// A raw file's preview is out in well under a second; a helper still busy
// after this is stuck in a loop.
constexpr std::chrono::seconds kTimeLimit{30};

THelperPool& Pool() {
  static THelperPool pool(DecodeHelperPath(), {}, std::max(2u, std::thread::hardware_concurrency()),
                          kTimeLimit);
  return pool;
}

}  // namespace

const std::string& DecodeHelperPath() {
  static const std::string path = FindProgramFile(kHelperName);
  return path;
}

TIsolatedOutcome ExtractRawPreviewIsolated(std::string_view bytes, TPictureNotes& notes,
                                           std::string& preview) {
  preview.clear();
  if (DecodeHelperPath().empty()) return TIsolatedOutcome::NoHelper;
  std::string request;
  request.reserve(bytes.size() + 1);
  request += kRawPreviewRequest;
  request += bytes;
  std::string answer;
  switch (Pool().Ask(request, answer)) {
    case THelperOutcome::Answered:
      break;
    case THelperOutcome::NotStarted:
      return TIsolatedOutcome::NoHelper;
    default:
      return TIsolatedOutcome::ReaderDied;
  }
  // The answer: the orientation's digit, then the preview's bytes.
  if (answer.empty() || answer[0] < '0' || answer[0] > '8') return TIsolatedOutcome::ReaderDied;
  if (answer.size() > 1) {
    notes.Orientation = answer[0] - '0';
    preview.assign(answer, 1);
  }
  return TIsolatedOutcome::Done;
}

}  // namespace zelvora::imaging_detail
