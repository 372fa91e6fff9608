/*
 * Text functions that work on bytes in ASCII terms: case folding, trimming, comparison and masks
 * touch only ASCII letters and bytes up to the space, so UTF-8 passes through them unchanged.
 * Utf8CharLength is the single UTF-8 decoder; Utf8Length, Utf8Left, FirstInvalidUtf8, MatchesMask,
 * PrintableText and ToUtf8 all step through text with it, each invalid byte counting as one
 * character of length 1. The number parsers check the syntax by hand before from_chars, so only
 * plain decimal forms pass. EscapeText writes "%" and two hex digits, which UnescapeText reads
 * back.
 */
#include "util/TextUtils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace zelvora {

namespace {

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
// Every byte up to and including the space counts, NUL, tab and line breaks among them; bytes of
// 0x80 and above never do, thanks to the unsigned conversion.
inline bool IsSpaceOrControl(char c) { return Byte(c) <= ' '; }
// ASCII only: the bytes of UTF-8 letters are left as they are.
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The end is trimmed first, so an all-blank text stops the start scan at once and gives an empty
// view.
std::string_view TrimView(std::string_view text) {
  std::size_t start = 0, end = text.size();
  while (end > 0 && IsSpaceOrControl(text[end - 1])) --end;
  while (start < end && IsSpaceOrControl(text[start])) ++start;
  return text.substr(start, end - start);
}

std::string TrimLeft(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsSpaceOrControl(text[start])) ++start;
  return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsSpaceOrControl(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperChar(c);
  return result;
}

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerChar(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// Compares upper-cased bytes as unsigned values, so bytes of 0x80 and above sort after ASCII; a
// text that is a prefix of the other sorts first.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int ca = Byte(UpperChar(a[i]));
    const int cb = Byte(UpperChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// True for an empty text.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsSpaceOrControl);
}

// Any other text, empty included, gives false.
bool ParseBool(std::string_view text) {
  const std::string word = LowerCase(Trim(text));
  return word == "true" || word == "1" || word == "yes";
}

double ParseFloat(std::string_view text, double defaultValue, char decimalSeparator) {
  const std::string trimmed = Trim(text);
  // Checked by hand so that neither the C locale nor from_chars' extras
  // (hex floats, "inf", "nan") decide what counts as a number.
  std::string normalized;
  // Trace with decimalSeparator ",": " -1,5e3 " is trimmed, rewritten as "-1.5e3" and gives -1500.
  std::size_t i = 0;
  const std::size_t n = trimmed.size();
  // A leading "+" is dropped, because from_chars accepts none.
  if (i < n && (trimmed[i] == '+' || trimmed[i] == '-')) {
    if (trimmed[i] == '-') normalized += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < n && IsDigit(trimmed[i])) normalized += trimmed[i++], ++digits;
  // Either the given separator or "." is read as the decimal point; ".5" and "5." both pass, since
  // digits counts both sides.
  if (i < n && (trimmed[i] == decimalSeparator || trimmed[i] == '.')) {
    normalized += '.';
    ++i;
    while (i < n && IsDigit(trimmed[i])) normalized += trimmed[i++], ++digits;
  }
  // No digit at all, as in "-" or ".", gives the default.
  if (digits == 0) return defaultValue;
  if (i < n && (trimmed[i] == 'e' || trimmed[i] == 'E')) {
    normalized += 'e';
    ++i;
    if (i < n && (trimmed[i] == '+' || trimmed[i] == '-')) normalized += trimmed[i++];
    std::size_t exponentDigits = 0;
    while (i < n && IsDigit(trimmed[i])) normalized += trimmed[i++], ++exponentDigits;
    // An "e" needs at least one exponent digit, so "1e" gives the default.
    if (exponentDigits == 0) return defaultValue;
  }
  // Anything left over, such as "1.5kg" or a second separator, gives the default.
  if (i != n) return defaultValue;
  double value = 0;
  const auto [end, error] =
      std::from_chars(normalized.data(), normalized.data() + normalized.size(), value);
  // Out-of-range results are reported as an error by from_chars, so "1e999" also returns
  // defaultValue.
  if (error != std::errc() || end != normalized.data() + normalized.size() ||
      !std::isfinite(value))
    return defaultValue;
  return value;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
  const std::string trimmed = Trim(text);
  std::string_view digits = trimmed;
  // One leading "+" is dropped because from_chars takes none, and a second one after it is
  // refused; values beyond 32 bits fail through from_chars' error.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> HexToInt(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  int significant = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros do not count toward the limit of 16 digits, so "000000000000000000FF" passes
    // while 17 significant digits fail; values with the top bit set wrap to negative through the
    // cast.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 16) return std::nullopt;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return static_cast<std::int64_t>(value);
}

std::int64_t HexToIntDef(std::string_view text, std::int64_t defaultValue) {
  return HexToInt(text).value_or(defaultValue);
}

std::string InvalidIntegerMessage(std::string_view text) {
  return "''" + std::string(text) + "'' is not a valid integer value";
}

std::string_view StandardEscapeSet() {
  // Built once, on the first call: the bytes 0 to 31 except tab, plus 127.
  static const std::string set = [] {
    std::string bytes;
    for (int c = 0; c <= 31; ++c)
      if (c != 9) bytes += static_cast<char>(c);
    bytes += static_cast<char>(127);
    return bytes;
  }();
  return set;
}

std::string EscapeText(std::string_view text, std::string_view characters) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A list of pictures escapes every path: the set is looked up by table,
  // and the runs between escapes are copied whole.
  std::array<bool, 256> escaped{};
  // "%" is escaped whatever the set, so UnescapeText reads the output back unambiguously.
  escaped[Byte('%')] = true;
  for (char c : characters) escaped[Byte(c)] = true;
  std::string result;
  result.reserve(text.size());
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!escaped[Byte(c)]) continue;
    result.append(text, run, i - run);
    // A line feed, for instance, becomes "%0A"; the hex digits are always upper-case.
    const char code[] = {'%', kHex[Byte(c) >> 4], kHex[Byte(c) & 15]};
    result.append(code, sizeof code);
    run = i + 1;
  }
  // The tail after the last escape, or the whole text when nothing was escaped.
  result.append(text, run, text.size() - run);
  return result;
}

std::string PrintableText(std::string_view text, std::size_t maxCharacters, bool keepLineBreaks) {
  std::string out;
  std::size_t shown = 0, i = 0;
  while (i < text.size()) {
    // The limit counts characters rather than bytes, and "..." is added only when text remains
    // beyond it.
    if (shown == maxCharacters) return out + "...";
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the claimed length: 110xxxxx two, 1110xxxx three, 11110xxx four; a
    // continuation byte or one of 0xF8 and above claims 0.
    const std::size_t length =
        c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    const std::string_view one = text.substr(i, length ? length : 1);
    // A character must fit in text and pass Utf8CharLength's checks; an invalid one becomes "?",
    // and only its first byte is skipped, so the next byte is read afresh.
    const bool valid =
        length != 0 && i + length <= text.size() && !FirstInvalidUtf8(one).has_value();
    bool ok = valid;
    // ASCII controls and DEL become "?"; a newline is kept only with keepLineBreaks, and a "\r" is
    // always replaced.
    if (ok && length == 1) ok = (c >= 0x20 && c != 0x7F) || (keepLineBreaks && c == '\n');
    // C1 controls, and the marks that turn the direction of what follows.
    if (ok && length == 2) ok = !(c == 0xC2 && static_cast<unsigned char>(one[1]) < 0xA0);
    if (ok && length == 3 && one.starts_with("\xE2\x80"))
      ok = !(static_cast<unsigned char>(one[2]) >= 0xAA &&
             static_cast<unsigned char>(one[2]) <= 0xAE);
    if (ok && length == 3 && one.starts_with("\xE2\x81"))
      ok = !(static_cast<unsigned char>(one[2]) >= 0xA6 &&
             static_cast<unsigned char>(one[2]) <= 0xA9);
    out += ok ? std::string(one) : std::string("?");
    i += valid ? length : 1;
    // Each character shown, "?" included, counts once toward maxCharacters.
    ++shown;
  }
  return out;
}

std::optional<std::string> UnescapeText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      result += text[i];
      continue;
    }
    // A "%" needs two more bytes, so "%4" at the end gives nullopt, and so does any non-hex digit:
    // a malformed text fails whole rather than passing through.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // Either case of hex digit is read, so "%0a" and "%0A" give the same byte.
    result += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return result;
}

// Each byte is tested alone, so a multi-byte UTF-8 character in characters removes each of its
// bytes wherever it appears.
std::string RemoveChars(std::string_view text, std::string_view characters) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (characters.find(c) == std::string_view::npos) result += c;
  return result;
}

std::string ReplaceChars(std::string_view text, std::string_view characters, char c) {
  std::string result(text);
  for (char& x : result)
    if (characters.find(x) != std::string_view::npos) x = c;
  return result;
}

std::string ReplaceChar(std::string_view text, char c, std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  for (char x : text) {
    if (x == c)
      result += replacement;
    else
      result += x;
  }
  return result;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                       bool caseSensitive) {
  // An empty find would match everywhere; the text comes back unchanged.
  if (find.empty()) return std::string(text);
  // The case-insensitive search runs on upper-cased copies; UpperCase keeps the length, so the
  // offsets found also index text, whose own case is kept outside the matches.
  const std::string haystack = caseSensitive ? std::string(text) : UpperCase(text);
  const std::string needle = caseSensitive ? std::string(find) : UpperCase(find);
  std::string result;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = haystack.find(needle, from);
    if (at == std::string::npos) break;
    result.append(text.substr(from, at - from));
    result.append(replacement);
    // The search resumes after the match, so matches never overlap: replacing "aa" in "aaa" gives
    // one replacement followed by "a".
    from = at + needle.size();
  }
  result.append(text.substr(from));
  return result;
}

// Positions are 1-based in and out, with 0 for not found, and a start below 1 counts as 1:
// PosFrom(2, "b", "abcb") gives 2.
std::size_t PosFrom(std::size_t start, std::string_view find, std::string_view text) {
  if (find.empty() || text.empty()) return 0;
  if (start < 1) start = 1;
  if (start > text.size()) return 0;
  const std::size_t at = text.find(find, start - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::size_t PosFromIgnoreCase(std::size_t start, std::string_view find, std::string_view text) {
  // Upper-casing keeps every length, so the position found in the copies holds for the original
  // text.
  return PosFrom(start, UpperCase(find), UpperCase(text));
}

// position moves past the word but not past the spaces that follow it; an empty result means no
// word was left.
std::string NextWord(std::string_view text, std::size_t& position) {
  if (position >= text.size()) return std::string();
  std::size_t i = position;
  while (i < text.size() && IsSpaceOrControl(text[i])) ++i;
  const std::size_t start = i;
  while (i < text.size() && !IsSpaceOrControl(text[i])) ++i;
  position = i;
  return std::string(text.substr(start, i - start));
}

// -1 when nothing matches; among duplicates the first wins.
int IndexOfText(std::string_view text, const TStringList& texts, bool caseSensitive) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (caseSensitive ? texts[i] == text : SameText(texts[i], text)) return static_cast<int>(i);
  }
  return -1;
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Iterative match with one backtrack point: the last "*" seen. "?" takes
  // one whole UTF-8 character so "?.jpg" matches a name like "ä.jpg".
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    // A "*" records where to retry: when a later character fails, the star takes one more
    // character of the name and matching resumes after it.
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && mask[m] == '?') {
      n += Utf8CharLength(name, n);
      ++m;
    } else if (m < mask.size() && UpperChar(mask[m]) == UpperChar(name[n])) {
      ++n;
      ++m;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      // Trace for name "ab.jpg" and mask "*.jpg": the star first takes nothing, "a" fails against
      // ".", so the star takes "a", then "b", and ".jpg" matches.
      starName += Utf8CharLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// The allowed set is the first argument; an empty text gives true.
bool ContainsOnly(std::string_view characters, std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [&](char c) { return characters.find(c) != std::string_view::npos; });
}

void RemoveBlankLines(TStringList& lines, std::string_view characters) {
  std::erase_if(lines, [&](const std::string& line) {
    // With an empty characters only empty lines go; with " \t" lines of spaces and tabs go too.
    return line.empty() || (!characters.empty() && ContainsOnly(characters, line));
  });
}

// Each "\r\n", lone "\r" or lone "\n" ends a line, and a trailing break adds no empty last line:
// "a\r\n\nb" gives "a", "", "b".
TStringList SplitLines(std::string_view text) {
  TStringList lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string JoinLinesCRLF(const TStringList& lines) {
  std::size_t total = 0;
  // Every line gets "\r\n", the last one too; the full size is reserved first.
  for (const auto& line : lines) total += line.size() + 2;
  std::string result;
  result.reserve(total);
  for (const auto& line : lines) {
    result += line;
    result += "\r\n";
  }
  return result;
}

// Returns 0 only at or past the end; any byte that does not start a well-formed sequence gives 1,
// so callers always move on.
std::size_t Utf8CharLength(std::string_view text, std::size_t position) {
  if (position >= text.size()) return 0;
  const unsigned char lead = Byte(text[position]);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned char minSecond = 0x80, maxSecond = 0xBF;
  // 0xC0 and 0xC1 are left to give 1, since they could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) minSecond = 0xA0;  // overlong
    if (lead == 0xED) maxSecond = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) minSecond = 0x90;  // overlong
    if (lead == 0xF4) maxSecond = 0x8F;  // above U+10FFFF
  } else {
    return 1;
  }
  // A sequence cut short by the end of text counts as one invalid byte.
  if (position + length > text.size()) return 1;
  const unsigned char second = Byte(text[position + 1]);
  if (second < minSecond || second > maxSecond) return 1;
  for (std::size_t k = 2; k < length; ++k) {
    const unsigned char next = Byte(text[position + k]);
    if (next < 0x80 || next > 0xBF) return 1;
  }
  return length;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  // Each invalid byte counts as one character.
  for (std::size_t i = 0; i < text.size(); i += Utf8CharLength(text, i)) ++count;
  return count;
}

std::string Utf8Left(std::string_view text, std::size_t characters) {
  std::size_t i = 0;
  // Stops on a character boundary, so a valid multi-byte character is never cut.
  for (std::size_t count = 0; count < characters && i < text.size(); ++count)
    i += Utf8CharLength(text, i);
  return std::string(text.substr(0, i));
}

std::optional<std::size_t> FirstInvalidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8CharLength(text, i);
    // Length 1 on a byte of 0x80 or above is how Utf8CharLength marks an invalid byte; its index
    // is returned.
    if (length == 1 && Byte(text[i]) >= 0x80) return i;
    i += length;
  }
  return std::nullopt;
}

bool IsValidUtf8(std::string_view text) { return !FirstInvalidUtf8(text).has_value(); }

std::string ToUtf8(std::string_view text) {
  // Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it
  // leaves undefined stay the C1 controls of the same value.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // Plain ASCII, most of every page, in one go.
    std::size_t run = i;
    while (run < text.size() && Byte(text[run]) < 0x80) ++run;
    if (run > i) {
      result.append(text, i, run - i);
      i = run;
      continue;
    }
    const std::size_t length = Utf8CharLength(text, i);
    const unsigned char byte = Byte(text[i]);
    // Valid UTF-8 sequences are kept as they are, and only bytes that fail to decode are taken as
    // Windows-1252, so a mixed text is not encoded twice.
    if (length > 1 || byte < 0x80) {
      result.append(text.substr(i, length));
      i += length;
      continue;
    }
    // Bytes from 0xA0 up are Latin-1 and keep their value as code point: 0xE9 becomes C3 A9. Every
    // code in the table is below 0x10000, so at most three bytes are written.
    const unsigned code = byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    if (code < 0x800) {
      result += static_cast<char>(0xC0 | (code >> 6));
    } else {
      result += static_cast<char>(0xE0 | (code >> 12));
      result += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    result += static_cast<char>(0x80 | (code & 0x3F));
    ++i;
  }
  return result;
}

void AppendUtf8(std::string& text, char32_t code) {
  // Code points above 0x10FFFF append nothing.
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code <= 0x10FFFF) {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string XmlUnescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find(';', i);
    // A ";" more than 10 bytes away, or none at all, leaves the "&" as it is, and copying goes on
    // from the next byte.
    if (end == std::string_view::npos || end - i > 10) {
      out += '&';
      continue;
    }
    const std::string_view name = text.substr(i + 1, end - i - 1);
    std::uint32_t code = 0;
    if (name == "amp") code = '&';
    else if (name == "lt") code = '<';
    else if (name == "gt") code = '>';
    else if (name == "quot") code = '"';
    else if (name == "apos") code = '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // Numeric references in either base: "&#233;" and "&#xE9;" both give U+00E9.
      const bool hex = name[1] == 'x' || name[1] == 'X';
      for (char c : name.substr(hex ? 2 : 1)) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : hex && std::isxdigit(static_cast<unsigned char>(c))
                              ? (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                              : -1;
        // The range is checked before each digit is added, so code cannot overflow its 32 bits; an
        // invalid digit sets code to 0, which leaves the reference as text.
        if (digit < 0 || code > 0x10FFFF) { code = 0; break; }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      }
    }
    // Unknown names, zero, values beyond U+10FFFF and surrogates keep the "&", and the rest of the
    // reference is copied as text.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out += '&';
      continue;
    }
    AppendUtf8(out, code);
    // Skips to the ";" so the loop resumes after it.
    i = end;
  }
  return out;
}

}  // namespace zelvora
