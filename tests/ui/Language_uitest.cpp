// Language files over the window, the advanced dialog and the application,
// and the advanced dialog itself.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/AdvancedTuningForm.h"
#include "app/ApplicationTitle.h"
#include "app/steps/Step2Page.h"
#include "app/steps/StepPage.h"
#include "controls/BorderedPanel.h"
#include "gallery/GallerySet.h"
#include "settings/SettingsTable.h"
#include "support/WizardFixture.h"
#include "texts/InterfaceTexts.h"

using namespace zelvora;

namespace {

// A header line followed by a blank line. AFileWithoutHeaderAppliesNothingButIsRemembered shows
// that a file without such a header applies none of its texts.
const char kHeader[] = "A language file for the tests\r\n\r\n";

// Finds a menu action by object name under the program menu, or null if there is none.
QAction* MenuItem(TMainForm& window, const char* name) {
  return window.ProgramMenu()->findChild<QAction*>(QLatin1String(name));
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT
 private slots:
  // Lines take the form "id=text", keeping spaces after "=". Lines with an unknown or non-numeric
  // id must not make the load fail, since the load below is expected to succeed.
  void HintsCaptionsAndTheNextCaptionForGood() {
    test::TWizardFixture fixture;
    const std::string file = fixture.Temp().Write(
        "lang.txt", std::string(kHeader) +
                        "1101 H = Select%0D%0Afolder\r\n"
                        "1002=  &Onward  >>\r\n"
                        "1206=Oben\r\n"
                        "1230= Mehr...\r\n"
                        "4107=Sprache\r\n"
                        "5000=Galerie\r\n"
                        "9999=nobody\r\n"
                        "abc=nothing\r\n");
    TMainForm& window = fixture.Window();
    QVERIFY(window.LoadLanguageFile(file));
    // "%0D%0A" arrives as a real CR LF, and the space after "=" is kept, giving "
    // Select\r\nfolder".
    QCOMPARE(window.findChild<QLabel*>("Step1HeadingLabel")->toolTip(),
             QStringLiteral(" Select\r\nfolder"));
    QCOMPARE(window.NextButton()->text(), QStringLiteral("  &Onward  >>"));
    QCOMPARE(window.findChild<QCheckBox*>("NavigationTopCheckBox")->text(), QStringLiteral("Oben"));
    QCOMPARE(window.findChild<TBorderedPanel*>("Step2MoreButton")->Caption(), QStringLiteral(" Mehr..."));
    QCOMPARE(window.ProgramMenu()->findChild<QMenu*>("LanguageMenu")->title(), QStringLiteral("Sprache"));
    // The loaded file's path is stored so it can be offered again at the next start.
    QCOMPARE(fixture.Store().ReadString(kOptionsKeyPath, "DefLanguageFileName", ""), file);
    // The title is process-wide, so it is set again right away to keep "Galerie" from carrying
    // into later tests.
    QCOMPARE(ApplicationTitle(), QStringLiteral("Galerie"));
    SetApplicationTitle(QStringLiteral(" Zelvora!"));

    // The new text is the mode's caption from now on; a step 5 load keeps "Create".
    window.GoToStep(5, false);
    // On step 5 the Next button carries "&Create". A reload there must leave that caption alone,
    // and the loaded caption must return once the window is back on step 4.
    QCOMPARE(window.NextButton()->text(), QStringLiteral("&Create"));
    QVERIFY(window.LoadLanguageFile(file));
    QCOMPARE(window.NextButton()->text(), QStringLiteral("&Create"));
    window.GoToStep(4, false);
    QCOMPARE(window.NextButton()->text(), QStringLiteral("  &Onward  >>"));
  }

  void AFileWithoutHeaderAppliesNothingButIsRemembered() {
    test::TWizardFixture fixture;
    const std::string file = fixture.Temp().Write("flat.txt", "1002=Go\r\n1206=Oben\r\n");
    TMainForm& window = fixture.Window();
    QVERIFY(window.LoadLanguageFile(file));
    // Without the header, the built-in English caption stays, yet the file name is still
    // remembered.
    QCOMPARE(window.NextButton()->text(), QStringLiteral("  &Next  >>"));
    QCOMPARE(window.LanguageFileName(), file);
    // A missing file makes the load fail and leaves the remembered name unchanged.
    QVERIFY(!window.LoadLanguageFile(fixture.Temp().File("none.txt")));
    QCOMPARE(window.LanguageFileName(), file);
  }

  void TheMenusLanguagesAndTheLastOneAtStart() {
    test::TWizardFixture fixture;
    // Saves the process-wide title so the end of the test can put it back after the German texts.
    const QString before = ApplicationTitle();
    {
      TMainForm& window = fixture.Window();
      QCOMPARE(MenuItem(window, "GermanItem")->text(), QStringLiteral("Deutsch"));
      MenuItem(window, "GermanItem")->trigger();
      QCOMPARE(window.NextButton()->text(), QStringLiteral("  &Weiter  >>"));
      QCOMPARE(MenuItem(window, "EnglishItem")->text(), QStringLiteral("English"));
      // "No home link" is said in German and still means no link.
      QComboBox* home = window.Step2()->HomeLinkBox();
      QCOMPARE(home->itemText(0), QStringLiteral("<keiner>"));
      home->setEditText(home->itemText(0));
      QCOMPARE(window.Options().Navig_HomeURL, std::string("<none>"));
      QCOMPARE(window.AdvancedForm()->findChild<QLabel*>("CustomPageTitleLabel")->text(),
               QStringLiteral("Titel der Galerieseiten"));
      fixture.CloseWindow();
    }
    // Interface texts are process-wide. Resetting them makes the second window start in English,
    // so German seen after show can only come from the remembered setting.
    ResetInterfaceTexts();
    TMainForm& again = fixture.Window();
    QCOMPARE(again.NextButton()->text(), QStringLiteral("  &Next  >>"));
    again.show();  // the last language comes back as the window is first shown
    QCOMPARE(again.NextButton()->text(), QStringLiteral("  &Weiter  >>"));
    QCOMPARE(again.findChild<QLabel*>("Step1HeadingLabel")->text(),
             QStringLiteral("Schritt 1:  Quellbilder auswählen"));

    // Browse... opens where the present file is, with its name, and loads the choice.
    const std::string english = fixture.ProgramFolder() + "Languages/language.en.txt";
    // The chosen file is queued before the item is triggered, because the open dialog is asked for
    // during the trigger.
    fixture.Dialogs().Queue(QString::fromStdString(english));
    MenuItem(again, "BrowseLanguageItem")->trigger();
    const test::TAskedDialog& asked = fixture.Dialogs().Asked().back();
    QCOMPARE(asked.kind, QStringLiteral("open"));
    // The filter lists pairs separated by "|", each a description followed by its pattern.
    QCOMPARE(asked.text, QStringLiteral("Language Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    // The detail gives the starting folder, then "|", then the preselected name: the Languages
    // folder and the German file now in use.
    QVERIFY(asked.detail.endsWith(QStringLiteral("Languages/|language.de.txt")));
    QCOMPARE(again.NextButton()->text(), QStringLiteral("  &Next  >>"));
    QCOMPARE(again.LanguageFileName(), english);
    SetApplicationTitle(before);
  }

  void AdvancedDialogOpensWithTheKeyboardInItsFirstField() {
    test::TWizardFixture fixture;
    TMainForm& window = fixture.Window();
    window.show();
    QString focused;
    // The script shows the dialog, types into whatever holds focus, and accepts. "Typed" landing
    // in CustomPageTitle proves both which field had focus first and the write-back on Ok.
    fixture.Dialogs().Queue(test::TDialogScript([&focused](QDialog& d) {
      d.show();
      if (QTest::qWaitForWindowActive(&d) && QApplication::focusWidget()) {
        focused = QApplication::focusWidget()->objectName();
        QTest::keyClicks(QApplication::focusWidget(), "Typed");
      }
      d.hide();
      return int(QDialog::Accepted);
    }));
    QCOMPARE(window.AdvancedForm()->EditStep2Options(window.Options()), TPanelResult::Ok);
    QCOMPARE(focused, QStringLiteral("CustomPageTitleEdit"));
    QCOMPARE(window.Options().CustomPageTitle, std::string("Typed"));
  }

  void EscapeLeavesTheOptionsAndReopeningShowsThem() {
    test::TWizardFixture fixture;
    TMainForm& window = fixture.Window();
    TAdvancedTuningForm& dialog = *window.AdvancedForm();
    // Set before the dialog opens, so "Summer" must survive even after "Winter" has been typed.
    window.Options().CustomPageTitle = "Summer";
    fixture.Dialogs().Queue(test::TDialogScript([](QDialog& d) {
      auto* title = d.findChild<QLineEdit*>("CustomPageTitleEdit");
      // A picture of the dialog is saved only when ZELVORA_ARTIFACTS names a folder.
      if (const char* folder = std::getenv("ZELVORA_ARTIFACTS")) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        d.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("advanced-dialog.png"));
      }
      QTest::keyClicks(title, "Winter");
      QTest::keyClick(title, Qt::Key_Escape);
      // Returns the result the key presses produced, so the Cancel has to come from Escape itself.
      return d.result();
    }));
    QCOMPARE(dialog.EditStep2Options(window.Options()), TPanelResult::Cancel);
    QCOMPARE(window.Options().CustomPageTitle, std::string("Summer"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Step 2: Advanced"));

    // Reopened, it shows the set's title; Enter in an editor is a new line,
    // Enter elsewhere presses Ok.
    QString shown;
    fixture.Dialogs().Queue(test::TDialogScript([&shown](QDialog& d) {
      shown = d.findChild<QLineEdit*>("CustomPageTitleEdit")->text();
      auto* header = d.findChild<QPlainTextEdit*>("CustomPageHeaderEdit");
      header->setFocus();
      QTest::keyClicks(header, "<b>one</b>");
      // Return inside the plain-text editor inserts a newline, which gives "<b>one</b>\ntwo".
      QTest::keyClick(header, Qt::Key_Return);
      QTest::keyClicks(header, "two");
      d.findChild<QCheckBox*>("CustomPageHeaderAsHTMLCheckBox")->setChecked(true);
      // Return in the single-line title field triggers Ok, which writes the header and the HTML
      // flag back to the options.
      QTest::keyClick(d.findChild<QLineEdit*>("CustomPageTitleEdit"), Qt::Key_Return);
      return d.result();
    }));
    // Goes through the More panel's Clicked, the path the step 2 button takes, rather than calling
    // EditStep2Options.
    window.findChild<TBorderedPanel*>("Step2MoreButton")->Clicked();
    QCOMPARE(shown, QStringLiteral("Summer"));
    QCOMPARE(window.Options().CustomPageHeader, std::string("<b>one</b>\ntwo"));
    QVERIFY(window.Options().CustomPageHeaderAsHTMLCode);
  }

  // In the smallest window every step shows its captions and choices whole,
  // in each language shipped.
  void EveryLanguageFitsTheSmallestWindow() {
    // A throwaway fixture used only to learn the program folder. Each language then gets a fresh
    // fixture.
    const QString folder = QString::fromStdString(test::TWizardFixture().ProgramFolder()) +
                           QStringLiteral("Languages");
    const QStringList languages = QDir(folder).entryList({QStringLiteral("language.*.txt")});
    // Needs at least two files so the loop checks more than one language.
    QVERIFY(languages.size() >= 2);
    for (const QString& language : languages) {
      test::TWizardFixture fixture;
      TMainForm& window = fixture.Window();
      QVERIFY(window.LoadLanguageFile((folder + QLatin1Char('/') + language).toStdString()));
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      // Shrinks the window to its own minimum, the smallest size every page must fit.
      window.resize(window.minimumSize());
      for (int step = 1; step <= 5; ++step) {
        window.GoToStep(step, false);
        QWidget* page = window.Page(step);
        const QString where = language + QStringLiteral(", step %1").arg(step);
        // QTRY because the layout settles after the step change. The page's minimum hint must fit
        // in both width and height.
        QTRY_VERIFY2(page->minimumSizeHint().width() <= page->width() &&
                         page->minimumSizeHint().height() <= page->height(),
                     qPrintable(where));
        for (QWidget* box : page->findChildren<QWidget*>()) {
          // Only check boxes and non-editable combo boxes count here, because their text cannot
          // scroll and a narrower widget cuts it off. Editable combo boxes and all other widgets
          // are skipped.
          const bool whole = qobject_cast<QCheckBox*>(box) != nullptr ||
                             (qobject_cast<QComboBox*>(box) != nullptr &&
                              !static_cast<QComboBox*>(box)->isEditable());
          // Hidden widgets are skipped because they take no room.
          if (whole && box->isVisible())
            QVERIFY2(box->width() >= box->sizeHint().width(),
                     qPrintable(where + QLatin1Char(' ') + box->objectName()));
        }
      }
      fixture.CloseWindow();
      // Resets so the next language starts from the built-in texts.
      ResetInterfaceTexts();
    }
  }

  void TheHostSizesToItsPanel() {
    test::TWizardFixture fixture;
    TAdvancedTuningForm& dialog = *fixture.Window().AdvancedForm();
    QWidget small;
    small.resize(40, 30);
    std::string opened;
    // Replaces the help opener so F1 records the topic instead of opening anything.
    dialog.SetHelpOpener([&opened](const std::string& topic) { opened = topic; });
    fixture.Dialogs().Queue(test::TDialogScript([](QDialog& d) {
      QTest::keyClick(&d, Qt::Key_F1);
      return int(QDialog::Accepted);
    }));
    QCOMPARE(dialog.ShowPanel(&small, "Small", true, "Main_link"), TPanelResult::Ok);
    QCOMPARE(opened, std::string("Main_link"));
    const int m = TAdvancedTuningForm::kMargin;
    // The 40-pixel panel is narrower than the buttons, so the width is the closing and help parts
    // side by side plus a margin on each side.
    QCOMPARE(dialog.width(), dialog.ClosingPart()->width() + dialog.HelpPart()->width() + 2 * m);
    // The height is a margin above and below the 30-pixel panel, plus the button strip.
    QCOMPARE(dialog.height(), 2 * m + 30 + dialog.ButtonStrip()->height());
    // The panel is placed one margin in from the top-left.
    QCOMPARE(small.pos(), QPoint(m, m));

    small.resize(600, 50);
    fixture.Dialogs().Queue(test::TDialogScript([](QDialog&) { return int(QDialog::Rejected); }));
    QCOMPARE(dialog.ShowPanel(&small, "Wide", false, "Main_link"), TPanelResult::Cancel);
    QVERIFY(dialog.HelpPart()->isHidden());
    // With help hidden and the panel at 600, the panel sets the width: 600 plus two margins.
    QCOMPARE(dialog.width(), 600 + 2 * m);
    // With no panel, the call returns None without consuming a queued answer.
    QCOMPARE(dialog.ShowPanel(nullptr, "None", false, {}), TPanelResult::None);
  }
};

QTEST_MAIN(LanguageTest)
#include "Language_uitest.moc"
