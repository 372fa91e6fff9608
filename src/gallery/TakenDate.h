#pragma once
// When a picture was taken, and how we know: from its EXIF date, else from a
// date in its file name as phones and cameras write them, else from the
// file's modification time. Sorting by date and the albums' date ranges use
// it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/DateValue.h"

namespace zelvora {

// Container: the date a video's container records.
enum class TDateSource { None, Exif, FileName, FileTime, Container };

struct TTakenDate {
  // The clock time where the picture was taken, as its camera showed it;
  // what pages print.
  TDateTime Shown = 0;
  // The same moment on this machine's clock: a date with a known offset
  // from UTC is moved into the local time zone, so that a phone that
  // records its offset sorts right beside a camera that does not.
  TDateTime SortKey = 0;
  TDateSource Source = TDateSource::None;

  bool Known() const { return Source != TDateSource::None; }
};

// An EXIF date "YYYY:MM:DD HH:MM:SS" (also with "-" in the date, a "T"
// between date and time, seconds left out, or a fraction and blanks after
// it) with its offset "+HH:MM" (empty when unknown). Nullopt for what a
// camera writes when it knows no date (empty, blanks, zeros), for
// impossible dates and for dates before 1800 or more than a day after now.
std::optional<TTakenDate> ParseExifDate(std::string_view dateTime, std::string_view offset,
                                        TDateTime now);

// The first EXIF date of the file's bytes that ParseExifDate takes, in the
// order ReadExifDateTexts trusts them.
std::optional<TTakenDate> ExifTakenDate(std::string_view fileBytes, TDateTime now);

// A date as video containers write it: "2023-07-03T10:15:30.000000Z"
// (UTC: shown and sorted in this machine's time zone),
// "2023-07-03T12:15:30+0200" (the clock shown, sorted by its offset),
// "2023-07-03 12:15:30" (the clock, no offset). Nullopt for what
// ParseExifDate refuses and for the zero dates of QuickTime and Unix.
std::optional<TTakenDate> ParseContainerDate(std::string_view text, TDateTime now);

// A date in a file name without its folder: "IMG_20240812_153012",
// "PXL_20240812_153012345", "20240812_153012", "2024-08-12 15.30.12",
// "WhatsApp Image 2024-08-12 at 15.30.12", "Screenshot_2024-08-12-15-30-12",
// "IMG-20240812-WA0001" (the day alone). Years 1990 to a day after now;
// digits that run on into more digits are no date.
std::optional<TTakenDate> DateFromFileName(std::string_view fileName, TDateTime now);

// The first of the three that is known: the EXIF date, the file name's
// date, the file time. A file time of 0 (unknown) gives no date.
TTakenDate ChooseTakenDate(const std::optional<TTakenDate>& exif, std::string_view fileName,
                           TDateTime fileTime, TDateTime now);

// ChooseTakenDate for a picture file: its EXIF date (the file is read up
// to where its EXIF block ends, at most kMaxTakenDateBytes), the date in
// its name, its modification time. For a video the date its container
// records stands for the EXIF date: Apple's local date, then Matroska's
// DATE_RECORDED, then the creation time.
inline constexpr std::size_t kMaxTakenDateBytes = 64u << 20;
TTakenDate ReadTakenDate(const std::string& path, TDateTime now);

// Strict order for sorting: pictures with a date before those without,
// then by date, ties by name (letter case ignored, then byte order).
bool TakenBefore(const TTakenDate& a, std::string_view nameA, const TTakenDate& b,
                 std::string_view nameB);

}  // namespace zelvora
