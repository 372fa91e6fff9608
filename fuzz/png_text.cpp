// The PNG text chunk editor: chunks whose keyword, compression flags or
// deflate streams lie, raw profiles whose length line or hex lines lie.
// What is read back must be what was written: a chunk written anew with a
// text reads as that text under the same keyword, and a raw profile given
// bytes of its own size keeps its length and reads as those bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "metadata/PngText.h"

using namespace zelvora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 256 * 1024) return 0;
  constexpr std::string_view kTypes[] = {"tEXt", "zTXt", "iTXt"};
  const std::string_view type = kTypes[data[0] % 3];
  const std::string_view chunk(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto read = ReadPngText(type, chunk);
  if (!read) return 0;
  const std::string keyword(read->Keyword);
  PngTextRoleOf(keyword);

  // The same text, and a blanked one, written anew.
  for (const std::string& text : {read->Text, std::string(read->Text.size(), ' ')}) {
    const std::string written = PngTextData(type, chunk, text);
    const auto again = ReadPngText(type, written);
    if (!again || again->Keyword != keyword || again->Text != text) __builtin_trap();
  }

  const auto bytes = DecodeRawProfile(read->Text);
  if (!bytes) return 0;
  const std::string zeros(bytes->size(), '\0');
  const std::string encoded = EncodeRawProfile(read->Text, zeros);
  const auto decoded = DecodeRawProfile(encoded);
  if (encoded.size() != read->Text.size() || !decoded || *decoded != zeros) __builtin_trap();
  return 0;
}
