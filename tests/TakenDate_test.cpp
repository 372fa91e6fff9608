#include "gallery/TakenDate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "util/DateFormat.h"

namespace zelvora {
namespace {

const TDateTime kNow = EncodeDateTime(2025, 6, 1, 12, 0, 0);

std::string Shown(const std::optional<TTakenDate>& date) {
  return date ? FormatDateTime("yyyy-mm-dd hh:nn:ss", date->Shown) : "none";
}

TEST(TakenDate, ExifDatesAndWhatCamerasWriteWhenTheyKnowNone) {
  const struct {
    std::string_view text;
    const char* expected;
  } cases[] = {
      {"2024:08:12 15:30:12", "2024-08-12 15:30:12"},
      {std::string_view("2024:08:12 15:30:12\0", 20), "2024-08-12 15:30:12"},
      {"2024-08-12T15:30:12", "2024-08-12 15:30:12"},
      {"2024:08:12 15:30", "2024-08-12 15:30:00"},
      {"2024:08:12 15:30:12.250", "2024-08-12 15:30:12"},
      {"2024:08:12 15:30:12   ", "2024-08-12 15:30:12"},
      {"", "none"},
      {"                   ", "none"},
      {"0000:00:00 00:00:00", "none"},
      {"    :  :     :  :  ", "none"},
      {"2024:02:30 10:00:00", "none"},
      {"2024:08:12 24:00:00", "none"},
      {"2024:13:01 10:00:00", "none"},
      {"1700:01:01 10:00:00", "none"},
      {"2099:01:01 10:00:00", "none"},  // the future
      {"2025:06:02 10:00:00", "2025-06-02 10:00:00"},  // within a time zone of now
      {"2024/08/12 15:30:12", "none"},
      {"2024:08:12 15:30:12 PM", "none"},
      {"12.08.2024 15:30", "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(ParseExifDate(c.text, "", kNow)), c.expected) << c.text;
}

// A known offset moves the sort key to this machine's clock; the shown time
// stays the camera's. Two pictures of one moment from different zones tie.
TEST(TakenDate, OffsetsMeetOnOneClock) {
  const auto athens = ParseExifDate("2024:08:12 15:30:00", "+03:00", kNow);
  const auto london = ParseExifDate("2024:08:12 13:30:00", "+01:00", kNow);
  const auto bogus = ParseExifDate("2024:08:12 15:30:00", "+3", kNow);
  ASSERT_TRUE(athens && london && bogus);
  EXPECT_NEAR(athens->SortKey, london->SortKey, 1e-6);
  EXPECT_NE(athens->Shown, london->Shown);
  EXPECT_EQ(bogus->SortKey, bogus->Shown);  // an unreadable offset is no offset
}

// A UTC time is shown on this machine's clock; an offset moves only the
// sort key, as an EXIF offset does; zero dates are no dates.
TEST(TakenDate, ContainerDates) {
  const auto utc = ParseContainerDate("2023-07-03T10:15:30.000000Z", kNow);
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->Source, TDateSource::Container);
  EXPECT_EQ(utc->Shown, utc->SortKey);
  EXPECT_NEAR(utc->SortKey, DateFromUnixTime(1688379330), 1e-6);
  const struct {
    std::string_view text;
    const char* shown;
    const char* sameMomentAs;  // "" when no offset was read
  } cases[] = {
      {"2023-07-03T12:15:30+0200", "2023-07-03 12:15:30", "2023-07-03T10:15:30Z"},
      {"2023-07-03T12:15:30+02:00", "2023-07-03 12:15:30", "2023-07-03T10:15:30Z"},
      {"2023-07-03T05:15:30-05", "2023-07-03 05:15:30", "2023-07-03T10:15:30Z"},
      {"2023-07-03 12:15:30", "2023-07-03 12:15:30", ""},
      {"2023-07-03 12:15:30.250", "2023-07-03 12:15:30", ""},
      {"1904-01-01T00:00:00.000000Z", "none", ""},
      {"1970-01-01T00:00:00.000000Z", "none", ""},
      {"2023-07-03T12:15:30+2", "none", ""},
      {"2023-07-03T12:15:30 CEST", "none", ""},
      {"2023-07-03", "none", ""},
      {"2099-07-03T12:15:30Z", "none", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto date = ParseContainerDate(c.text, kNow);
    EXPECT_EQ(Shown(date), c.shown);
    if (date && *c.sameMomentAs) {
      EXPECT_NEAR(date->SortKey, ParseContainerDate(c.sameMomentAs, kNow)->SortKey, 1e-6);
    } else if (date) {
      EXPECT_EQ(date->SortKey, date->Shown);
    }
  }
}

TEST(TakenDate, DatesInFileNames) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"IMG_20240812_153012.jpg", "2024-08-12 15:30:12"},
      {"PXL_20240812_153012345.jpg", "2024-08-12 15:30:12"},
      {"PXL_20240812_153012345.MP.jpg", "2024-08-12 15:30:12"},
      {"20240812_153012.jpg", "2024-08-12 15:30:12"},
      {"2024-08-12 15.30.12.jpg", "2024-08-12 15:30:12"},
      {"WhatsApp Image 2024-08-12 at 15.30.12.jpeg", "2024-08-12 15:30:12"},
      {"Screenshot_2024-08-12-15-30-12.png", "2024-08-12 15:30:12"},
      {"IMG-20240812-WA0001.jpg", "2024-08-12 00:00:00"},
      {"IMG_20240812_996012.jpg", "2024-08-12 00:00:00"},  // the day holds
      {"DSC_0042.JPG", "none"},
      {"IMG_1234567890123.jpg", "none"},  // digits running on are no date
      {"20241312_101010.jpg", "none"},
      {"19700101_000000.jpg", "none"},  // a clock never set
      {"20990101_101010.jpg", "none"},
      {"holiday 2024.jpg", "none"},
      {"2024-08.jpg", "none"},
      {"x 2024-08_12.jpg", "none"},  // mixed separators
      {"scan 1234 then 20230105.jpg", "2023-01-05 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(DateFromFileName(c.name, kNow)), c.expected) << c.name;
}

TEST(TakenDate, ChoosesExifThenFileNameThenFileTime) {
  const TDateTime fileTime = EncodeDateTime(2025, 1, 2, 3, 4, 5);
  const auto exif = ParseExifDate("2020:01:01 10:00:00", "", kNow);
  const struct {
    std::optional<TTakenDate> exif;
    const char* name;
    TDateTime fileTime;
    TDateSource source;
  } cases[] = {
      {exif, "IMG_20240812_153012.jpg", fileTime, TDateSource::Exif},
      {std::nullopt, "IMG_20240812_153012.jpg", fileTime, TDateSource::FileName},
      {std::nullopt, "DSC_0001.jpg", fileTime, TDateSource::FileTime},
      {std::nullopt, "DSC_0001.jpg", 0, TDateSource::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseTakenDate(c.exif, c.name, c.fileTime, kNow).Source, c.source) << c.name;
}

// A camera without an offset and a phone with one, in one folder, plus
// pictures known only by name or not at all: sorted as they were taken,
// undated last, ties by name.
TEST(TakenDate, SortsByMomentThenName) {
  struct TPicture {
    std::string name;
    TTakenDate date;
  };
  auto exif = [](const char* text, const char* offset) {
    return *ParseExifDate(text, offset, kNow);
  };
  std::vector<TPicture> pictures = {
      {"undated.jpg", {}},
      {"DSC_0002.jpg", exif("2024:08:12 10:05:00", "")},
      {"PXL_b.jpg", exif("2024:08:12 10:01:00", "")},
      {"PXL_a.jpg", exif("2024:08:12 10:01:00", "")},
      {"DSC_0001.jpg", exif("2024:08:12 09:59:00", "")},
      {"IMG_20240811_120000.jpg", *DateFromFileName("IMG_20240811_120000.jpg", kNow)},
  };
  std::sort(pictures.begin(), pictures.end(), [](const TPicture& a, const TPicture& b) {
    return TakenBefore(a.date, a.name, b.date, b.name);
  });
  std::vector<std::string> names;
  for (const TPicture& p : pictures) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"IMG_20240811_120000.jpg", "DSC_0001.jpg",
                                             "PXL_a.jpg", "PXL_b.jpg", "DSC_0002.jpg",
                                             "undated.jpg"}));
}

}  // namespace
}  // namespace zelvora
