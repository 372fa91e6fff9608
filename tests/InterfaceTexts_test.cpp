/*
 * Tests the table of numbered interface texts: built-in defaults, refusal of numbers outside the
 * table, link texts composed from the previous and next words, the date format, and observers told
 * of some changes. The texts are shared global state, so each test resets them before and after
 * running, which keeps their order from mattering.
 */
#include "texts/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvora {
namespace {

class InterfaceTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterfaceTexts(); }
  void TearDown() override { ResetInterfaceTexts(); }
};

TEST_F(InterfaceTextsTest, DefaultsAreTheBuiltInTexts) {
  // The table holds 195 numbered texts.
  EXPECT_EQ(InterfaceTextNumbers().size(), 195u);
  EXPECT_EQ(InterfaceText(TextId::PrevCaption), "<<  &Prev  ");
  EXPECT_EQ(InterfaceText(TextId::FreeSpaceAndContinue),
            "Please, free the space for files and press the Continue button\nto continue "
            "making of gallery, or press the Abort button to abort.");
  EXPECT_EQ(NextLinkText(), "Next&nbsp;&nbsp;<font size=\"-1\">&gt;</font>");
  EXPECT_EQ(TimeDisplayFormat(), "hh:nn:ss ampm");
}

TEST_F(InterfaceTextsTest, NumbersOutsideTheTableAreNoTexts) {
  // None of these numbers is in the table: reading gives an empty text, and setting fails and
  // stores nothing.
  for (int number : {0, 1008, 6013, 7002, 7007, 101}) {
    EXPECT_FALSE(IsInterfaceTextNumber(number)) << number;
    EXPECT_EQ(InterfaceText(number), "") << number;
    EXPECT_FALSE(SetInterfaceText(number, "x")) << number;
    EXPECT_EQ(InterfaceText(number), "") << number;
  }
}

TEST_F(InterfaceTextsTest, PrevAndNextWordsRebuildTheLinkTextsUntilReset) {
  EXPECT_TRUE(SetInterfaceText(TextId::PrevWord, "Back"));
  EXPECT_EQ(InterfaceText(TextId::PrevWord), "Back");
  // Changing the previous word rebuilds only the previous link; the next link keeps its default.
  EXPECT_EQ(PrevLinkText(), "<font size=\"-1\">&lt;</font>&nbsp;&nbsp;Back");
  EXPECT_EQ(NextLinkText(), "Next&nbsp;&nbsp;<font size=\"-1\">&gt;</font>");

  EXPECT_TRUE(SetInterfaceText(TextId::NextWord, "Weiter"));
  EXPECT_EQ(NextLinkText(), "Weiter&nbsp;&nbsp;<font size=\"-1\">&gt;</font>");
  // Another text leaves both composed texts alone.
  EXPECT_TRUE(SetInterfaceText(TextId::HomeWord, "Start"));
  EXPECT_EQ(InterfaceText(TextId::HomeWord), "Start");
  EXPECT_EQ(PrevLinkText(), "<font size=\"-1\">&lt;</font>&nbsp;&nbsp;Back");

  SetDateDisplayFormat("yyyy-mm-dd");
  // Reset restores every text, both link texts and the date format.
  ResetInterfaceTexts();
  EXPECT_EQ(PrevLinkText(), "<font size=\"-1\">&lt;</font>&nbsp;&nbsp;Prev");
  EXPECT_EQ(InterfaceText(TextId::HomeWord), "Home");
  EXPECT_EQ(DateDisplayFormat(), "d mmm yyyy");
}

TEST_F(InterfaceTextsTest, ObserversHearOfCaptionsAndChooserDefaultsOnly) {
  std::vector<int> heard;
  int handle = AddInterfaceTextObserver([&](int number) {
    heard.push_back(number);
    // An observer may read texts while it is told.
    EXPECT_FALSE(InterfaceText(number).empty());
  });
  SetInterfaceText(TextId::CreateCaption, "&Erstellen");
  SetInterfaceText(TextId::PageWord, "Seite");
  SetInterfaceText(TextId::FolderChooserTitle, "Ordner:");
  SetInterfaceText(TextId::FolderChooserNewFolder, "Neuer Ordner");
  // Only three of the four changes are reported, in the order they were set; the page word is not
  // among them.
  EXPECT_EQ(heard, (std::vector<int>{1004, 6023, 6024}));

  heard.clear();
  ResetInterfaceTexts();
  // Reset tells observers of the same three numbers.
  EXPECT_EQ(heard, (std::vector<int>{1004, 6023, 6024}));

  heard.clear();
  RemoveInterfaceTextObserver(handle);
  // A failing window does not stop the change.
  handle = AddInterfaceTextObserver([](int) { throw 1; });
  EXPECT_TRUE(SetInterfaceText(TextId::AbortCaption, "Ab&bruch"));
  EXPECT_EQ(InterfaceText(TextId::AbortCaption), "Ab&bruch");
  EXPECT_TRUE(heard.empty());
  RemoveInterfaceTextObserver(handle);
}

}  // namespace
}  // namespace zelvora
