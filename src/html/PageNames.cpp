/*
 * Turns arbitrary file names into short, lower-case ASCII stems for web pages and hands out stems
 * that are unique. WebSafeName keeps ASCII letters and digits, folds accented Latin letters to
 * plain ones, drops combining marks, and turns every other run into one dash. It then cuts the
 * result to 60 bytes. TUniqueNames is built once with the reserved stems; each Claim records its
 * result, so a later claim of the same stem gets "-2", "-3" and so on.
 */
#include "html/PageNames.h"

#include <algorithm>
#include <cstdint>

#include "util/TextUtils.h"

namespace zelvora {
namespace {

constexpr std::size_t kMaxStem = 60;
// A cut may move back at most 20 bytes to reach a dash: a dash at byte 45 is at least 40, so the
// cut lands there.
constexpr std::size_t kCutWindow = 20;

// Latin letters with diacritics and ligatures, by code point range, as the
// lower-case ASCII they are written with when no accents are at hand.
struct TFold {
  char32_t first, last;
  const char* ascii;
};
// FoldOf searches these ranges in order. A code point outside all of them yields nullptr and is
// treated as a separator.
constexpr TFold kFolds[] = {
    {0xC0, 0xC5, "a"},    {0xC6, 0xC6, "ae"},   {0xC7, 0xC7, "c"},    {0xC8, 0xCB, "e"},
    {0xCC, 0xCF, "i"},    {0xD0, 0xD0, "d"},    {0xD1, 0xD1, "n"},    {0xD2, 0xD6, "o"},
    {0xD8, 0xD8, "o"},    {0xD9, 0xDC, "u"},    {0xDD, 0xDD, "y"},    {0xDE, 0xDE, "th"},
    {0xDF, 0xDF, "ss"},   {0xE0, 0xE5, "a"},    {0xE6, 0xE6, "ae"},   {0xE7, 0xE7, "c"},
    {0xE8, 0xEB, "e"},    {0xEC, 0xEF, "i"},    {0xF0, 0xF0, "d"},    {0xF1, 0xF1, "n"},
    {0xF2, 0xF6, "o"},    {0xF8, 0xF8, "o"},    {0xF9, 0xFC, "u"},    {0xFD, 0xFD, "y"},
    {0xFE, 0xFE, "th"},   {0xFF, 0xFF, "y"},    {0x100, 0x105, "a"},  {0x106, 0x10D, "c"},
    {0x10E, 0x111, "d"},  {0x112, 0x11B, "e"},  {0x11C, 0x123, "g"},  {0x124, 0x127, "h"},
    {0x128, 0x131, "i"},  {0x132, 0x133, "ij"}, {0x134, 0x135, "j"},  {0x136, 0x138, "k"},
    {0x139, 0x142, "l"},  {0x143, 0x14B, "n"},  {0x14C, 0x151, "o"},  {0x152, 0x153, "oe"},
    {0x154, 0x159, "r"},  {0x15A, 0x161, "s"},  {0x162, 0x167, "t"},  {0x168, 0x173, "u"},
    {0x174, 0x175, "w"},  {0x176, 0x178, "y"},  {0x179, 0x17E, "z"},  {0x17F, 0x17F, "s"},
    {0x218, 0x219, "s"},  {0x21A, 0x21B, "t"},  {0x1E9E, 0x1E9E, "ss"},
};

const char* FoldOf(char32_t code) {
  for (const TFold& fold : kFolds) {
    if (code >= fold.first && code <= fold.last) return fold.ascii;
  }
  return nullptr;
}

// Accents written as separate combining marks (names from macOS come
// decomposed) belong to the letter before them: they vanish.
bool IsCombiningMark(char32_t code) { return code >= 0x300 && code <= 0x36F; }

// The code point of the valid UTF-8 sequence at text[position], of length
// `length` (ToUtf8 leaves nothing else).
char32_t DecodeAt(std::string_view text, std::size_t position, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[position + i]); };
  if (length == 1) return byte(0);
  // The mask keeps the payload bits of the lead byte. For "é", encoded C3 A9 with length 2, the
  // mask 0xFF>>3 gives 0x03, and (0x03<<6)|0x29 gives 0xE9.
  char32_t code = byte(0) & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

bool IsAsciiAlnum(char32_t code) {
  return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') ||
         (code >= 'A' && code <= 'Z');
}

}  // namespace

std::string WebSafeName(std::string_view name) {
  const std::string text = ToUtf8(name);
  std::string stem;
  // A dash is written only just before the next kept character, and never first. Separators at the
  // start or end therefore vanish, and a run of them gives one dash: "  Día de Sol!" becomes
  // "dia-de-sol".
  bool pendingDash = false;
  const auto put = [&](std::string_view ascii) {
    if (pendingDash && !stem.empty()) stem += '-';
    pendingDash = false;
    stem += ascii;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8CharLength(text, i);
    const char32_t code = DecodeAt(text, i, length);
    i += length;
    if (IsAsciiAlnum(code)) {
      const char lower = static_cast<char>(code >= 'A' && code <= 'Z' ? code + 32 : code);
      put(std::string_view(&lower, 1));
    } else if (const char* ascii = FoldOf(code)) {
      put(ascii);
    } else if (!IsCombiningMark(code)) {
      pendingDash = true;
    }
  }
  if (stem.size() <= kMaxStem) return stem;
  // Prefer ending at a word boundary: the last "-" among the final bytes
  // that fit, or the one just behind them.
  const std::size_t dash = stem.rfind('-', kMaxStem);
  if (dash != std::string::npos && dash >= kMaxStem - kCutWindow) return stem.substr(0, dash);
  stem.resize(kMaxStem);
  while (!stem.empty() && stem.back() == '-') stem.pop_back();
  return stem;
}

// An entry ending in "<N>" reserves its prefix followed by one or more digits; other entries are
// reserved exactly. All are stored in lower case. "page<N>" blocks "page2" and "page17" but not
// "page" or "pagex".
TUniqueNames::TUniqueNames(const std::vector<std::string>& reserved) {
  constexpr std::string_view kNumber = "<N>";
  for (const std::string& entry : reserved) {
    const std::string lower = LowerCase(entry);
    if (entry.size() > kNumber.size() && entry.ends_with(kNumber)) {
      reservedPrefixes_.push_back(lower.substr(0, lower.size() - kNumber.size()));
    } else {
      reservedStems_.insert(lower);
    }
  }
}

bool TUniqueNames::Taken(const std::string& stem) const {
  if (claimed_.contains(stem) || reservedStems_.contains(stem)) return true;
  for (const std::string& prefix : reservedPrefixes_) {
    if (stem.size() > prefix.size() && stem.starts_with(prefix) &&
        std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(prefix.size()), stem.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
      return true;
    }
  }
  return false;
}

std::string TUniqueNames::Claim(std::string_view name, std::string_view fallback) {
  std::string stem = WebSafeName(name);
  // A name that keeps nothing, such as one made only of symbols, uses the fallback lower-cased.
  // The fallback is not made web-safe.
  if (stem.empty()) stem = LowerCase(fallback);
  std::string unique = stem;
  if (Taken(unique)) {
    // The next suffix is kept per base stem and starts at 2, so claiming "Beach", "beach!" and
    // "BEACH" gives "beach", "beach-2" and "beach-3".
    int& suffix = nextSuffix_.try_emplace(stem, 2).first->second;
    do {
      unique = stem + "-" + std::to_string(suffix++);
    } while (Taken(unique));
  }
  claimed_.insert(unique);
  return unique;
}

}  // namespace zelvora
