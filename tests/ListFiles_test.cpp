/*
 * Tests the gallery list in two forms. The Igl form has header lines, a blank line, then one line
 * per item of quoted, %-escaped fields: path, comment and an empty third field. The raw form has
 * one path per line. LoadFromText adds items to a list and returns a message: empty on success,
 * otherwise lines that count missing files, duplicates or unreadable lines, built from interface
 * texts. Files are created in a TempDir because loading counts paths that do not exist as missing.
 */
#include "gallery/ListFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "texts/InterfaceTexts.h"

namespace zelvora {
namespace {

using test::ReadFileBytes;
using test::TempDir;

// This is the header SaveToText writes for the generator "gen". The blank line after it is where
// the item lines begin.
constexpr std::string_view kHeader =
    "Version=3\r\nContent=The image gallery list\r\nGenerator=gen\r\n\r\n";

class ListFilesTest : public ::testing::Test {
 protected:
  // Some tests change global interface texts, so each test resets them afterwards.
  void TearDown() override { ResetInterfaceTexts(); }
  // Writes an empty file and returns its path. An existing file with a picture extension is enough
  // for the list to accept it.
  std::string Picture(const std::string& name) { return dir.Write(name, ""); }

  TempDir dir;
  TImageGalleryList list;
};

// In the Igl form, % becomes %25, CR and LF become %0D%0A and a quote becomes %22, while a tab
// stays as it is. A separator is written with fixed texts whatever SeparatorText says. The raw
// form writes a separator as an empty line.
TEST_F(ListFilesTest, IglTextEscapesFieldsAndWritesSeparatorsAsConstants) {
  const std::string a = Picture("50% off.jpg");
  list.AddFile(a);
  list.Items(0)->Comment = "line one\r\n\"quoted\"\t100%";
  SetInterfaceText(TextId::SeparatorText, "--- Seite ---");
  list.InsertSeparator(1);
  const std::string expected = std::string(kHeader) + "\"" + dir.File("50%25 off.jpg") +
                               "\" \"line one%0D%0A%22quoted%22\t100%25\" \"\"\r\n" +
                               "\"------ new page ------\" \"The page separator\" \"\"\r\n";
  EXPECT_EQ(SaveToText(list, TListForm::Igl, "gen"), expected);
  EXPECT_EQ(SaveToText(list, TListForm::RawText, "gen"), a + "\r\n\r\n");
}

// Percent signs, quotes, a control byte, UTF-8 and an upper-case extension all survive a save and
// load. Saving the loaded copy gives back the same text.
TEST_F(ListFilesTest, IglRoundTripKeepsPathsCommentsAndSeparators) {
  list.AddFile(Picture("100%/a\"b.jpg"));
  list.Items(0)->Comment = "two\r\nlines with \"quotes\" and %41 and \x01";
  list.InsertSeparator(1);
  list.AddFile(Picture("caf\xC3\xA9 %zz.GIF"));
  list.InsertSeparator(3);
  const std::string text = SaveToText(list, TListForm::Igl, DefaultGeneratorText());

  TImageGalleryList loaded;
  EXPECT_EQ(LoadFromText(loaded, text, TListForm::Igl), "");
  ASSERT_EQ(loaded.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loaded.Items(i)->Kind, list.Items(i)->Kind);
    EXPECT_EQ(loaded.Items(i)->FileName, list.Items(i)->FileName);
    EXPECT_EQ(loaded.Items(i)->Comment, list.Items(i)->Comment);
  }
  // And once more through the loaded copy.
  EXPECT_EQ(SaveToText(loaded, TListForm::Igl, DefaultGeneratorText()), text);
}

// Loading the same list again adds its separators but counts both pictures as duplicates. The
// target then holds a, separator, b, separator. An incoming empty comment keeps the existing one,
// and a non-empty one replaces it.
TEST_F(ListFilesTest, LoadingTheSameIglTwiceAddsOnlySeparators) {
  list.AddFile(Picture("a.jpg"));
  list.Items(0)->Comment = "first";
  list.AddFile(Picture("b.jpg"));
  list.InsertSeparator(1);
  const std::string text = SaveToText(list, TListForm::Igl, "gen");

  TImageGalleryList target;
  EXPECT_EQ(LoadFromText(target, text, TListForm::Igl), "");
  target.Items(0)->Comment = "changed";
  target.Items(2)->Comment = "kept";
  list.Items(0)->Comment = "";
  list.Items(2)->Comment = "newer";
  const std::string again = SaveToText(list, TListForm::Igl, "gen");
  // Each message line starts with CRLF and two blanks and ends with two blanks.
  EXPECT_EQ(LoadFromText(target, again, TListForm::Igl), "\r\n  2 duplicated files was found.  ");
  ASSERT_EQ(target.Count(), 4);
  EXPECT_EQ(target.ImageCount(), 2);
  EXPECT_TRUE(target.IsSeparator(3));
  EXPECT_EQ(target.Items(0)->Comment, "changed");  // an empty comment leaves it
  EXPECT_EQ(target.Items(2)->Comment, "newer");
}

// The six lines are a, a again, three missing files and a .pcx. Missing files are reported before
// duplicates, and the .pcx is neither added nor counted.
TEST_F(ListFilesTest, MessageCountsMissingFilesAndDuplicates) {
  const std::string a = Picture("a.jpg");
  const std::string text = std::string(kHeader) + "\"" + a + "\" \"\" \"\"\r\n" + "\"" + a +
                           "\" \"\" \"\"\r\n" + "\"" + dir.File("gone1.jpg") + "\"\r\n" + "\"" +
                           dir.File("gone2.jpg") + "\"\r\n" + "\"" + dir.File("gone3.jpg") +
                           "\"\r\n" + "\"" + Picture("x.pcx") + "\"\r\n";
  EXPECT_EQ(LoadFromText(list, text, TListForm::Igl),
            "\r\n  3 files was not found.  \r\n  1 duplicated files was found.  ");
  EXPECT_EQ(list.Count(), 1);  // the .pcx is refused without a word

  SetInterfaceText(TextId::FilesNotFound, "Dateien fehlen.");
  TImageGalleryList other;
  EXPECT_EQ(LoadFromText(other, std::string(kHeader) + "\"/no/such.jpg\"", TListForm::Igl),
            "\r\n  1 Dateien fehlen.  ");
}

// The Content value is compared ignoring case and trailing blanks, but the key itself must start
// the line. Text with no Content header is refused. A header with no blank line after it loads
// nothing and reports nothing.
TEST_F(ListFilesTest, HeaderIsMatchedWithoutRegardToCase) {
  const std::string a = Picture("a.jpg");
  const std::string body = "\r\n\r\n\"" + a + "\"\r\n";
  EXPECT_EQ(LoadFromText(list, "Version=1\r\ncontent=  THE IMAGE GALLERY LIST \t" + body,
                         TListForm::Igl),
            "");
  EXPECT_EQ(list.Count(), 1);

  TImageGalleryList other;
  EXPECT_EQ(LoadFromText(other, "Content=Another list" + body, TListForm::Igl),
            "Unknown file format");
  EXPECT_EQ(LoadFromText(other, " Content=The image gallery list" + body, TListForm::Igl),
            "Unknown file format");  // the name is not trimmed
  EXPECT_EQ(LoadFromText(other, "\"" + a + "\"\r\n", TListForm::Igl), "Unknown file format");
  EXPECT_EQ(other.Count(), 0);
  // Without a blank line there is no body.
  EXPECT_EQ(LoadFromText(other, "Content=The image gallery list\r\n\"" + a + "\"", TListForm::Igl),
            "");
  EXPECT_EQ(other.Count(), 0);
}

// Lines that cannot be read are counted and passed over; the rest loads.
TEST_F(ListFilesTest, UnreadableLinesAreCountedAndPassedOver) {
  const std::string a = Picture("a.jpg");
  const std::string b = Picture("b.jpg");
  const std::string c = Picture("c.jpg");
  const std::string text = std::string(kHeader) + "\"" + a + "\" \"ok\"\r\n" +  // read
                           "\"" + b + "\" \"bad %G1\"\r\n" +                     // a bad escape
                           std::string("\0\xFF\xFEgarbage\r\n", 12) +              // bytes no text holds
                           "some words of text\r\n" +                             // no path
                           "\"------ new page ------\"\r\n" +                     // read
                           "\"" + c.substr(0, c.size() / 2);                      // cut in the middle
  // ReadListText parses without touching a list. Here two entries are read: a's line and the
  // separator. Four lines are unreadable: the bad escape, the bytes, the text without a path and
  // the cut-off last line.
  const TListContents contents = ReadListText(text, TListForm::Igl);
  EXPECT_TRUE(contents.Known);
  EXPECT_EQ(contents.Entries.size(), 2u);
  EXPECT_EQ(contents.UnreadableLines, 4);
  EXPECT_EQ(LoadFromText(list, text, TListForm::Igl),
            "\r\n  4 lines of the list could not be read.  ");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->Comment, "ok");
  EXPECT_TRUE(list.Items(1)->IsSeparator());
  // The raw form reads every line as a path but those with such bytes.
  EXPECT_EQ(ReadListText(a + "\r\n\x01xyz\r\n\"unclosed\r\n", TListForm::RawText).UnreadableLines, 2);
}

// LF and CR both end lines. An unquoted path ends at the first blank. A doubled quote inside
// quotes reads as one quote. The last line holds a NUL, so it is counted as unreadable even though
// it quotes a's path.
TEST_F(ListFilesTest, LineEndsUnquotedFieldsAndTheEndOfText) {
  const std::string a = Picture("a.jpg");
  const std::string b = Picture("b.jpg");
  // LF and CR line ends, an unquoted path with a second word, a line with
  // a NUL that cannot be read.
  const std::string text = "Content=The image gallery list\n\r  \r" + a + " more words\n\"" + b +
                           "\" \"say \"\"hi\"\"\"\r\n" + std::string(1, '\0') + "\"" + a + "\"";
  EXPECT_EQ(LoadFromText(list, text, TListForm::Igl),
            "\r\n  1 lines of the list could not be read.  ");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0)->FileName, a);
  EXPECT_EQ(list.Items(1)->Comment, "say \"hi\"");
}

// A bare field ends at a tab. A quote with no closing partner gives an empty field and moves
// position one past the end. Every read after that gives an empty field.
TEST(ReadListFieldTest, QuotedAndBareFields) {
  std::size_t position = 0;
  const std::string line = "  \"a \"\"b\"\" c\"  bare\t\"unclosed";
  EXPECT_EQ(ReadListField(line, position), "a \"b\" c");
  EXPECT_EQ(position, 14u);  // behind the closing quote
  EXPECT_EQ(ReadListField(line, position), "bare");
  EXPECT_EQ(ReadListField(line, position), "");  // no closing quote
  EXPECT_EQ(position, line.size() + 1);
  EXPECT_EQ(ReadListField(line, position), "");  // past the end
}

// The folder is restored before any check, so a failing ASSERT cannot leave the process in the
// temp folder. Blank or whitespace-only lines become separators, a quoted path at the start of a
// line drops the rest of the line, and the .pcx is dropped without a message.
TEST_F(ListFilesTest, RawListsReadBlankAndQuotedLines) {
  const std::string a = Picture("a.jpg");
  Picture("\"q\".jpg");
  // A relative path, so that a line can begin with blanks and a quote.
  const auto oldFolder = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const std::string text = "  " + a + " \r\n\r\n \t \r\n\"" + a + "\" ignored\r\n  \"q\".jpg" +
                           "\r\n" + dir.File("gone.jpg") + "\r\n" + Picture("x.pcx") + "\r\n";
  const std::string message = LoadFromText(list, text, TListForm::RawText);
  std::filesystem::current_path(oldFolder);
  EXPECT_EQ(message, "\r\n  1 files was not found.  ");
  ASSERT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.IsImage(0));
  EXPECT_TRUE(list.IsSeparator(1));
  EXPECT_TRUE(list.IsSeparator(2));
  EXPECT_EQ(list.Items(3)->FileName, a);  // no duplicate check in this form
  EXPECT_EQ(list.Items(4)->FileName, "\"q\".jpg");  // trimmed, its quotes stay part of the path
}

// Filter 1 appends .igl unless the name already ends in .igl, in any case, or ends in a dot.
// Filter 2 appends .txt. Filter 3 and an empty name are left as they are. Every filter but 2 reads
// the Igl form.
TEST(ListFileNameTest, DefaultExtensionFollowsTheFilter) {
  EXPECT_EQ(ListFileNameFor("list", 1), "list.igl");
  EXPECT_EQ(ListFileNameFor("list.dat", 1), "list.dat.igl");
  EXPECT_EQ(ListFileNameFor("list.IGL", 1), "list.IGL");
  EXPECT_EQ(ListFileNameFor("list.", 1), "list.");
  EXPECT_EQ(ListFileNameFor("list.igl", 2), "list.igl.txt");
  EXPECT_EQ(ListFileNameFor("list", 3), "list");
  EXPECT_EQ(ListFileNameFor("", 1), "");
  EXPECT_EQ(ListFormOfFilter(2), TListForm::RawText);
  EXPECT_EQ(ListFormOfFilter(1), TListForm::Igl);
  EXPECT_EQ(ListFormOfFilter(0), TListForm::Igl);
  EXPECT_EQ(OverwriteQuestionText("/x/l.igl"),
            "The file already exists:\r\n/x/l.igl\r\n\r\nYou are sure to overwrite it?");
}

// SaveListFile replaces the old contents with SaveToText's output under DefaultGeneratorText. It
// returns false for a folder, a path below a file or an empty path, and leaves the folder in
// place. LoadListFile returns the load message, or nullopt when the file cannot be read.
TEST_F(ListFilesTest, SaveListFileReplacesTheFileAndReportsFailure) {
  list.AddFile(Picture("a.jpg"));
  const std::string path = dir.Write("saved/list.igl", "old contents");
  ASSERT_TRUE(SaveListFile(list, path, TListForm::Igl));
  EXPECT_EQ(ReadFileBytes(path), SaveToText(list, TListForm::Igl, DefaultGeneratorText()));

  // An empty raw list is a valid, empty file.
  TImageGalleryList empty;
  const std::string raw = dir.File("empty.txt");
  ASSERT_TRUE(SaveListFile(empty, raw, TListForm::RawText));
  EXPECT_EQ(ReadFileBytes(raw), "");

  // A target that cannot be written: false, and what was there stays.
  std::filesystem::create_directories(dir.File("folder.igl"));
  EXPECT_FALSE(SaveListFile(list, dir.File("folder.igl"), TListForm::Igl));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.igl")));
  EXPECT_FALSE(SaveListFile(list, dir.File("a.jpg") + "/under/a/file.igl", TListForm::Igl));
  EXPECT_FALSE(SaveListFile(list, "", TListForm::Igl));

  TImageGalleryList back;
  EXPECT_EQ(LoadListFile(back, path, TListForm::Igl), std::optional<std::string>(""));
  EXPECT_EQ(back.Count(), 1);
  EXPECT_EQ(LoadListFile(back, dir.File("none.igl"), TListForm::Igl), std::nullopt);
}

}  // namespace
}  // namespace zelvora
