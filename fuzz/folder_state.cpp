// What a run left of a finished folder, read back from the gallery index
// (a file anybody may edit): a state read is written again the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "generation/FolderState.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<TFolderState> state = DecodeFolderState(bytes);
  if (!state) return 0;
  std::size_t files = 0;
  state->Files.ForEach([&](std::string_view, const TFileStamp&) { return ++files > 0; });
  if (files != state->Files.Count()) std::abort();
  const std::string again = EncodeFolderState(*state);
  if (!DecodeFolderState(again) || EncodeFolderState(*DecodeFolderState(again)) != again)
    std::abort();
  return 0;
}
