/*
 * Works out when a picture or video was taken and orders pictures by that date. ReadTakenDate
 * either probes a video's container dates through ParseContainerDate or reads the file's head and
 * hands it to ExifTakenDate. When the head holds no date and the file is longer, it reads the
 * whole file once, up to kMaxTakenDateBytes. ChooseTakenDate then falls back to a date found in
 * the file name by DateFromFileName, then to the file time. ParseContainerDate rewrites its zone
 * as "+HH:MM" and reuses ParseExifDate, so both kinds share one set of checks and one future
 * limit.
 */
#include "gallery/TakenDate.h"

#include <cmath>
#include <cstddef>
#include <fstream>

#include "metadata/DateTaken.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"
#include "video/VideoKind.h"
#include "video/VideoProbe.h"

namespace zelvora {

namespace {

// A JPEG's EXIF block lies in its first 64 KiB; other kinds may keep it
// after the picture data, and are then read whole.
constexpr std::size_t kExifHeadBytes = 128 * 1024;

// Up to maxBytes of the file's start; empty when it cannot be read.
std::string ReadHead(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // A file shorter than maxBytes gives fewer bytes, because the string is cut to gcount.
  // ReadTakenDate relies on this: a full-size head means the file may go on.
  std::string bytes(maxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(maxBytes));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// No photograph is older; a year before it is a camera's garbage.
constexpr int kFirstExifYear = 1800;
// Phones that write dates into file names came later; "19700101" is a
// clock that was never set.
constexpr int kFirstFileNameYear = 1990;
// A picture's clock may run ahead of ours by a time zone.
constexpr double kFutureSlackDays = 1.0;
// The day number at which Unix time starts. Subtracting it and multiplying by 86,400 gives seconds
// since 1970.
constexpr double kUnixEpochDays = 25'569.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole number in text[at, at + count) when all are digits.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Example: Digits("IMG_2024", 4, 4) gives 2024. Any non-digit, or a range past the end, gives
  // nullopt.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool DigitAt(std::string_view text, std::size_t at) { return at < text.size() && IsDigit(text[at]); }

// "+HH:MM" or "-HH:MM" in minutes east of UTC; nullopt when unknown.
std::optional<int> ParseOffset(std::string_view text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  // Only the exact six-character form is taken, after trailing NULs and blanks go. Example:
  // "-05:30" gives -330, while "+15:00" or "+0200" give nullopt.
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  const std::optional<int> hours = Digits(text, 1, 2), minutes = Digits(text, 4, 2);
  if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
  const int offset = *hours * 60 + *minutes;
  return text[0] == '-' ? -offset : offset;
}

// Both fields start equal. Only ParseExifDate moves SortKey, and only when it knows an offset.
TTakenDate Dated(TDateTime shown, TDateSource source) { return {shown, shown, source}; }

bool InFuture(const TTakenDate& date, TDateTime now) {
  // Compares SortKey, so a date with an offset is judged on this machine's clock.
  return date.SortKey > now + kFutureSlackDays;
}

struct TDayAt {
  int year, month, day;
  std::size_t end;  // just after the day's digits
};

// YYYYMMDD or YYYY?MM?DD with one separator of "-_." at text[at], not run
// on into more digits.
std::optional<TDayAt> DayAt(std::string_view text, std::size_t at) {
  // Month and day are not range-checked here; an impossible pair fails later in TryEncodeDateTime.
  // Example: "2024-08-12 15" gives 2024, 8, 12 with end 10; "2024-08_12" fails because the two
  // separators differ.
  const std::optional<int> year = Digits(text, at, 4);
  if (!year) return std::nullopt;
  std::optional<int> month, day;
  std::size_t end = 0;
  // A fifth digit means the compact YYYYMMDD form. At the very end of the text neither branch runs
  // and month stays empty, so the result is nullopt.
  if (DigitAt(text, at + 4)) {
    month = Digits(text, at + 4, 2);
    day = Digits(text, at + 6, 2);
    end = at + 8;
  } else if (at + 4 < text.size()) {
    const char sep = text[at + 4];
    if (sep != '-' && sep != '_' && sep != '.') return std::nullopt;
    month = Digits(text, at + 5, 2);
    if (at + 7 >= text.size() || text[at + 7] != sep) return std::nullopt;
    day = Digits(text, at + 8, 2);
    end = at + 10;
  }
  if (!month || !day || DigitAt(text, end)) return std::nullopt;
  return TDayAt{*year, *month, *day, end};
}

struct TClock {
  int hour = 0, minute = 0, second = 0;
};

// The time after a day: one separator (or " at "), then HHMMSS with up to
// three digits of milliseconds, or HH?MM?SS with one of ".-:_".
std::optional<TClock> ClockAfter(std::string_view text, std::size_t at) {
  // The " at " form is what WhatsApp writes, as in "2024-08-12 at 15.30.12".
  if (text.substr(at, 4) == " at ") {
    at += 4;
  } else if (at < text.size() &&
             (text[at] == '_' || text[at] == '-' || text[at] == ' ' || text[at] == 'T')) {
    ++at;
  } else {
    return std::nullopt;
  }
  // A digit two places in means the compact HHMMSS form. Example: "_153012345" gives 15:30:12, and
  // the three millisecond digits are skipped.
  if (DigitAt(text, at + 2)) {
    const std::optional<int> h = Digits(text, at, 2), m = Digits(text, at + 2, 2),
                             s = Digits(text, at + 4, 2);
    std::size_t end = at + 6;
    if (Digits(text, end, 3).has_value()) end += 3;  // PXL_..._153012345
    if (!h || !m || !s || DigitAt(text, end)) return std::nullopt;
    return TClock{*h, *m, *s};
  }
  if (at + 2 >= text.size()) return std::nullopt;
  const char sep = text[at + 2];
  if (sep != '.' && sep != '-' && sep != ':' && sep != '_') return std::nullopt;
  // The seconds must end the time; a digit right after them refuses the match.
  if (at + 5 >= text.size() || text[at + 5] != sep || DigitAt(text, at + 8)) return std::nullopt;
  const std::optional<int> h = Digits(text, at, 2), m = Digits(text, at + 3, 2),
                           s = Digits(text, at + 6, 2);
  if (!h || !m || !s) return std::nullopt;
  return TClock{*h, *m, *s};
}

}  // namespace

// Fields sit at fixed places: date at 0 to 9, separator at 10, hour and minute at 11 to 15,
// optional ":SS" and fraction after that. All-zero dates fail the 1800 limit.
std::optional<TTakenDate> ParseExifDate(std::string_view text, std::string_view offsetText,
                                        TDateTime now) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.remove_suffix(1);
  if (text.size() < 16) return std::nullopt;
  const char dateSep = text[4];
  if ((dateSep != ':' && dateSep != '-') || text[7] != dateSep ||
      (text[10] != ' ' && text[10] != 'T') || text[13] != ':')
    return std::nullopt;
  const std::optional<int> year = Digits(text, 0, 4), month = Digits(text, 5, 2),
                           day = Digits(text, 8, 2), hour = Digits(text, 11, 2),
                           minute = Digits(text, 14, 2);
  std::optional<int> second = 0;
  std::size_t end = 16;
  if (end < text.size() && text[end] == ':') {
    second = Digits(text, 17, 2);
    end = 19;
  }
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (DigitAt(text, end)) ++end;
  }
  // Anything left after the seconds and fraction refuses the text, so "2024:08:12 15:30:12abc"
  // gives nullopt.
  if (end != text.size() || !year || !month || !day || !hour || !minute || !second ||
      *year < kFirstExifYear)
    return std::nullopt;
  const std::optional<TDateTime> shown =
      TryEncodeDateTime(*year, *month, *day, *hour, *minute, *second);
  if (!shown) return std::nullopt;

  TTakenDate date = Dated(*shown, TDateSource::Exif);
  if (const std::optional<int> offset = ParseOffset(offsetText)) {
    // Example: 12:00 shown with "+02:00" is taken as 10:00 UTC, and DateFromUnixTime turns that
    // into this machine's time for sorting.
    const double utcSeconds = std::round((*shown - kUnixEpochDays) * 86'400.0) - *offset * 60.0;
    date.SortKey = DateFromUnixTime(static_cast<std::time_t>(utcSeconds));
  }
  if (InFuture(date, now)) return std::nullopt;
  return date;
}

std::optional<TTakenDate> ParseContainerDate(std::string_view text, TDateTime now) {
  text = TrimView(text);
  if (text.size() < 19) return std::nullopt;
  // The first 19 characters are "YYYY-MM-DDTHH:MM:SS", which ParseExifDate accepts. A fraction and
  // a zone may follow.
  std::string_view clock = text.substr(0, 19), rest = text.substr(19);
  if (clock.ends_with("00:00:00") &&
      (clock.starts_with("1904-01-01") || clock.starts_with("1970-01-01")))
    return std::nullopt;  // a camera that never had its clock set
  if (!rest.empty() && rest.front() == '.') {
    rest.remove_prefix(1);
    while (!rest.empty() && IsDigit(rest.front())) rest.remove_prefix(1);
  }
  std::string offset;
  // With no zone the offset stays empty, so ParseExifDate leaves SortKey equal to the clock shown.
  const bool utc = rest == "Z" || rest == "z";
  if (utc) {
    offset = "+00:00";
  } else if (!rest.empty()) {
    // "+0200", "+02:00" or "+02".
    std::string digits;
    for (char c : rest.substr(1))
      if (c != ':') digits += c;
    if ((rest.front() != '+' && rest.front() != '-') || (digits.size() != 4 && digits.size() != 2))
      return std::nullopt;
    if (digits.size() == 2) digits += "00";
    // Example: "+0200" and "+02:00" both become "+02:00", and "+02" gets "00" minutes first.
    offset = std::string(1, rest.front()) + digits.substr(0, 2) + ":" + digits.substr(2);
  }
  std::optional<TTakenDate> date = ParseExifDate(clock, offset, now);
  if (!date) return std::nullopt;
  date->Source = TDateSource::Container;
  // A UTC time says nothing of the clock where it was taken: this
  // machine's is the best guess.
  if (utc) date->Shown = date->SortKey;
  return date;
}

std::optional<TTakenDate> ExifTakenDate(std::string_view fileBytes, TDateTime now) {
  // The first text that parses wins; later ones are not tried.
  for (const TExifDateText& text : ReadExifDateTexts(fileBytes))
    if (std::optional<TTakenDate> date = ParseExifDate(text.DateTime, text.Offset, now)) return date;
  return std::nullopt;
}

std::optional<TTakenDate> DateFromFileName(std::string_view name, TDateTime now) {
  // File-name years may go up to the year of a day after now.
  const int lastYear = DecodeDateTime(now + kFutureSlackDays).year;
  // The shortest date takes 8 characters. A start is tried only at a digit with no digit before
  // it, so the "0240812" inside "20240812" is never read.
  for (std::size_t at = 0; at + 8 <= name.size(); ++at) {
    if (!IsDigit(name[at]) || (at > 0 && IsDigit(name[at - 1]))) continue;
    const std::optional<TDayAt> day = DayAt(name, at);
    if (!day || day->year < kFirstFileNameYear || day->year > lastYear) continue;
    // With no time after the day, midnight is used.
    const TClock clock = ClockAfter(name, day->end).value_or(TClock{});
    std::optional<TDateTime> shown =
        TryEncodeDateTime(day->year, day->month, day->day, clock.hour, clock.minute, clock.second);
    // A day with an impossible time is still the day.
    if (!shown) shown = TryEncodeDateTime(day->year, day->month, day->day);
    if (!shown) continue;
    const TTakenDate date = Dated(*shown, TDateSource::FileName);
    if (!InFuture(date, now)) return date;
  }
  return std::nullopt;
}

TTakenDate ChooseTakenDate(const std::optional<TTakenDate>& exif, std::string_view fileName,
                           TDateTime fileTime, TDateTime now) {
  if (exif && exif->Known()) return *exif;
  if (std::optional<TTakenDate> named = DateFromFileName(fileName, now)) return *named;
  // A zero or non-finite file time counts as unknown, and the result then has source None.
  if (fileTime != 0 && std::isfinite(fileTime)) return Dated(fileTime, TDateSource::FileTime);
  return {};
}

TTakenDate ReadTakenDate(const std::string& path, TDateTime now) {
  // For a video, the container dates are tried in order and the first that parses stands for the
  // EXIF date.
  if (IsVideoFile(path)) {
    const TVideoInfo info = ProbeVideoFile(path);
    std::optional<TTakenDate> recorded;
    for (const std::string* text : {&info.AppleCreationDate, &info.DateRecorded, &info.CreationTime})
      if (!recorded) recorded = ParseContainerDate(*text, now);
    return ChooseTakenDate(recorded, FileNameOf(path), FileDateOf(path), now);
  }
  std::string bytes = ReadHead(path, kExifHeadBytes);
  std::optional<TTakenDate> exif = ExifTakenDate(bytes, now);
  // Every JPEG starts with the bytes FF D8. Its EXIF block is in the head, so a JPEG is never read
  // again.
  const bool jpeg = bytes.starts_with("\xFF\xD8");
  // The file is read again, whole, only when the head filled the buffer. A shorter head was
  // already the whole file.
  if (!exif && !jpeg && bytes.size() == kExifHeadBytes) {
    const std::int64_t size = FileSizeOf(path);
    if (size > 0 && static_cast<std::uint64_t>(size) <= kMaxTakenDateBytes) {
      bytes = ReadHead(path, static_cast<std::size_t>(size));
      exif = ExifTakenDate(bytes, now);
    }
  }
  return ChooseTakenDate(exif, FileNameOf(path), FileDateOf(path), now);
}

bool TakenBefore(const TTakenDate& a, std::string_view nameA, const TTakenDate& b,
                 std::string_view nameB) {
  // A picture with a known date comes before one without.
  if (a.Known() != b.Known()) return a.Known();
  // Two unknown dates are never compared, so pictures without dates are ordered by name alone.
  if (a.Known() && a.SortKey != b.SortKey) return a.SortKey < b.SortKey;
  if (const int c = CompareText(nameA, nameB); c != 0) return c < 0;
  // When the case-blind compare finds the names equal, byte order decides. Names that differ only
  // in case still get a strict order.
  return nameA < nameB;
}

}  // namespace zelvora
