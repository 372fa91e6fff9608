#include "imaging/IsolatedDecoding.h"
#include "imaging/RawPreview.h"

namespace zelvora::imaging_detail {

std::string AnswerDecodeRequest(std::string_view request) {
  if (request.empty() || request[0] != kRawPreviewRequest) return {};
  TPictureNotes notes;
  const std::string preview = ExtractRawPreview(request.substr(1), notes);
  // The answer: the orientation's digit, then the preview's bytes.
  if (preview.empty()) return "0";
  return static_cast<char>('0' + notes.Orientation) + preview;
}

}  // namespace zelvora::imaging_detail
