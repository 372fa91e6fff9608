/*
 * Expands a name mask one character at a time. Plain characters are copied, and each '%' starts a
 * code: an optional decimal width and one letter, read in either case, replaced from
 * TFileNameParams. The file date is split into parts for D and T, the name is split at its last
 * dot for E and N, and F takes the folder's innermost name under the given path style. Any
 * exception while building gives an empty result.
 */
#include "gallery/NameMask.h"

#include <cstdio>

#include "util/TextUtils.h"

namespace zelvora {

namespace {

// Widths beyond this would only build huge texts.
constexpr std::size_t kMaxWidth = 255;

std::string PaddedNumber(std::int32_t number, std::size_t width) {
  // Widened to 64 bits before negating, so INT32_MIN does not overflow; -7 with width 3 gives
  // "-007".
  const std::int64_t wide = number;
  std::string digits = std::to_string(wide < 0 ? -wide : wide);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return wide < 0 ? "-" + digits : digits;
}

std::string Digits(int value, int count) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", count, value);
  return buffer;
}

std::string TwoDigits(int value) { return Digits(value, 2); }

std::string InnermostFolder(std::string_view folder, PathStyle style) {
  // Under Windows the colons are removed first, since there a ':' would end a name.
  std::string text = style == PathStyle::Windows ? RemoveChars(folder, ":") : std::string(folder);
  text = ExcludeTrailingDelimiters(text, style);
  return FileNameOf(text, style);
}

}  // namespace

std::string ExpandNameMask(std::string_view mask, const TFileNameParams& params,
                           PathStyle style) {
  std::string result;
  try {
    std::size_t i = 0;
    while (i < mask.size()) {
      if (mask[i] != '%') {
        result += mask[i++];
        continue;
      }
      std::size_t p = i + 1;
      std::size_t width = 0;
      bool hasDigits = false;
      while (p < mask.size() && mask[p] >= '0' && mask[p] <= '9') {
        hasDigits = true;
        // Digits stop adding once the width passes 255, so a run such as %99999999999c cannot
        // overflow; the width is then clamped to 255.
        if (width <= kMaxWidth) width = width * 10 + static_cast<std::size_t>(mask[p] - '0');
        ++p;
      }
      if (!hasDigits) width = 1;
      if (width > kMaxWidth) width = kMaxWidth;
      // At the end of the mask the letter is '\0', which falls to the default case and copies the
      // '%'.
      const char letter = p < mask.size() ? UpperCase(mask.substr(p, 1))[0] : '\0';
      const TDateParts date = DecodeDateTime(params.fileDate);
      const std::string& name = params.fileName;
      const std::size_t dot = name.rfind('.');
      switch (letter) {
        case '%':
          result.append(width, '%');
          break;
        case 'C':
          result += PaddedNumber(params.number, width);
          break;
        case 'D':
          result += Digits(date.year, 4) + "-" + TwoDigits(date.month) + "-" +
                    TwoDigits(date.day);
          break;
        case 'E':
          if (dot != std::string::npos) result += name.substr(dot + 1);
          break;
        case 'F':
          result += InnermostFolder(params.folder, style);
          break;
        case 'N':
          // With no dot, substr(0, npos) gives the whole name.
          result += name.substr(0, dot);
          break;
        case 'T':
          result += TwoDigits(date.hour) + "-" + TwoDigits(date.minute);
          break;
        default:
          // No code: the "%" stands for itself and what followed is text.
          result += '%';
          i += 1;
          continue;
      }
      // Moves past the letter: "%4c" with number 12 gives "0012", and reading goes on after the c.
      i = p + 1;
    }
  } catch (...) {
    return std::string();
  }
  return result;
}

}  // namespace zelvora
