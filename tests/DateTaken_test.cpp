/*
 * Tests that a picture's taken date comes from its Exif tags in each picture format. When that
 * date is unusable, the date falls back to a later tag, then to a date in the file name, then to
 * the file's own time. Each case writes a small generated JPEG into a temporary folder and
 * converts it with an outside tool where needed. It then stamps tags with exiftool and checks both
 * the raw texts from ReadExifDateTexts and the result of ReadTakenDate.
 */
#include "metadata/DateTaken.h"

#include <gtest/gtest.h>

#include "gallery/TakenDate.h"
#include "support/FormatTools.h"
#include "support/PictureWriters.h"
#include "support/TestSupport.h"
#include "util/DateFormat.h"

namespace zelvora {
namespace {

// A fixed present passed to every ReadTakenDate call, so results do not depend on the day the
// tests run; the 2099 case below lies after it and is expected to be passed over.
const TDateTime kNow = EncodeDateTime(2025, 6, 1);

// Seconds are kept in the text so that a time cut to the minute would show as a mismatch.
std::string Shown(const std::optional<TTakenDate>& date) {
  return date ? FormatDateTime("yyyy-mm-dd hh:nn:ss", date->Shown) : "none";
}

// Each kind of file as a camera or phone writes it, dated by exiftool.
TEST(DateTaken, ReadsTheDateOfEveryKindOfPicture) {
  test::TempDir dir;
  const std::string jpeg = test::MakeJpeg(test::MakeTestPattern(16, 16));
  const struct {
    const char* name;
    const char* command;  // from the JPEG; empty: the JPEG itself
  } kinds[] = {
      {"a.jpg", ""},
      {"a.png", "convert {in} PNG24:{out}"},
      {"a.tif", "convert {in} -compress none {out}"},
      {"a.webp", "cwebp -quiet {in} -o {out}"},
      {"a.heic", "heif-enc -q 50 {in} -o {out}"},
      {"a.avif", "avifenc {in} {out} > /dev/null"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // A command string whose first character is the terminating NUL keeps the JPEG bytes
    // unchanged; otherwise the tool's output is used, and an empty result stops this kind at the
    // next assertion.
    std::optional<std::string> bytes =
        *kind.command ? test::RunTool(dir, kind.command, "in.jpg", jpeg, kind.name) : jpeg;
    ASSERT_TRUE(bytes);
    const std::string path = dir.Write(kind.name, *bytes);
    // ModifyDate is set to another day, so the expected result proves DateTimeOriginal is
    // preferred over it.
    ASSERT_EQ(test::RunCommand("exiftool -q -q -overwrite_original "
                               "'-DateTimeOriginal=2024:08:12 15:30:12' "
                               "-OffsetTimeOriginal=+02:00 '-ModifyDate=2020:01:01 00:00:00' " +
                               test::ShellQuote(path))
                  .status,
              0);
    const std::vector<TExifDateText> texts = ReadExifDateTexts(test::ReadFileBytes(path));
    ASSERT_FALSE(texts.empty());
    // Only the first six characters are compared, so the offset text may carry more after +02:00.
    EXPECT_EQ(texts[0].Offset.substr(0, 6), "+02:00");
    const TTakenDate date = ReadTakenDate(path, kNow);
    EXPECT_EQ(date.Source, TDateSource::Exif);
    // The time is expected as written, 15:30:12, with the +02:00 offset not applied to it.
    EXPECT_EQ(Shown(date), "2024-08-12 15:30:12");
  }
}

// A date a camera wrote without knowing it gives way to the next one it
// wrote; a file without any falls back to its name, then its time.
TEST(DateTaken, UnusableDatesFallBack) {
  test::TempDir dir;
  const std::string jpeg = test::MakeJpeg(test::MakeTestPattern(8, 8));
  const struct {
    const char* name;
    const char* tags;
    const char* expected;
    // An empty expected text (plain.jpg) skips the date comparison, since a file time is whenever
    // the test wrote the file.
    TDateSource source;
  } cases[] = {
      {"zero.jpg", "'-DateTimeOriginal=0000:00:00 00:00:00' '-ModifyDate=2021:03:04 05:06:07'",
       "2021-03-04 05:06:07", TDateSource::Exif},
      {"IMG_20230102_030405.jpg", "'-DateTimeOriginal=2099:01:01 00:00:00'",
       "2023-01-02 03:04:05", TDateSource::FileName},
      {"plain.jpg", "", "", TDateSource::FileTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write(c.name, jpeg);
    // A case without tags keeps the untouched JPEG, which holds no date at all.
    if (*c.tags) {
      ASSERT_EQ(test::RunCommand("exiftool -q -q -overwrite_original " + std::string(c.tags) + " " +
                                 test::ShellQuote(path))
                    .status,
                0);
    }
    const TTakenDate date = ReadTakenDate(path, kNow);
    EXPECT_EQ(date.Source, c.source);
    if (*c.expected) { EXPECT_EQ(Shown(date), c.expected); }
  }
  // Bytes that are no picture give an empty list of texts.
  EXPECT_TRUE(ReadExifDateTexts("not a picture").empty());
  // A file that does not exist has no file time either, so no date is known.
  EXPECT_FALSE(ReadTakenDate(dir.File("missing.jpg"), kNow).Known());
}

}  // namespace
}  // namespace zelvora
