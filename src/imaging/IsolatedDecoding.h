#pragma once
// Decoding that a damaged file can crash inside its library runs in the
// helper program zelvora-decode, a few at a time, each with a time and a
// memory limit. Today that is camera raw files: LibRaw 0.20's TIFF parser
// reads and writes past its buffers on some damaged headers. Private to
// src/imaging and the helper.

#include <string>
#include <string_view>

#include "imaging/PictureNotes.h"

namespace zelvora::imaging_detail {

enum class TIsolatedOutcome {
  Done,        // the helper answered (preview may still be empty)
  ReaderDied,  // the helper crashed, ran out of memory or time on this file
  NoHelper,    // the helper program is missing or cannot be started
};

// ExtractRawPreview in the helper: the preview JPEG and the camera's
// orientation in notes.
TIsolatedOutcome ExtractRawPreviewIsolated(std::string_view bytes, TPictureNotes& notes,
                                           std::string& preview);

// The helper's side: the answer to one request. Apart from the asking side
// (IsolatedDecodingAnswers.cpp), so that only the helper links LibRaw.
std::string AnswerDecodeRequest(std::string_view request);

// A request: its kind's letter, then the file's bytes.
inline constexpr char kRawPreviewRequest = 'R';

// The helper program: beside the running program, in ../libexec/zelvora/
// of an installed one, or in $ZELVORA_BUILD_DIR for the tests.
const std::string& DecodeHelperPath();

}  // namespace zelvora::imaging_detail
