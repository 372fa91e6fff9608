// Step 5: the Create run on its worker thread as the window shows it — the
// bars, the Next button's modes, Abort, the messages, the overwrite question,
// the full disk, Show me! and closing the window mid-run.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <set>

#include "app/StepIndicator.h"
#include "app/steps/Step1Page.h"
#include "app/steps/Step4Page.h"
#include "app/steps/Step5Page.h"
#include "gallery/AddFolderImages.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "settings/SettingsTable.h"
#include "support/PictureWriters.h"
#include "support/TestFileSystem.h"
#include "support/TestSupport.h"
#include "support/WizardFixture.h"
#include "util/PathUtils.h"

using namespace zelvora;

Q_DECLARE_METATYPE(zelvora::TRunOutcome)

namespace {

// The Alt letters of the window's visible buttons; two buttons on one
// letter only move the focus between them.
QStringList AltLettersOfVisibleButtons(const QWidget& window) {
  QStringList letters;
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    const QString text = button->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (button->isVisible() && amp >= 0 && amp + 1 < text.size())
      letters << text.mid(amp + 1, 1).toLower();
  }
  return letters;
}

// Holds the worker inside the write of one file until the test lets it go:
// the test can press a button while a picture is being made.
class TWriteGate {
 public:
  explicit TWriteGate(std::string target) : state_(std::make_shared<TState>()) {
    state_->target = std::move(target);
  }
  // A test that failed half-way must not leave the worker waiting here.
  ~TWriteGate() { Open(); }
  void Install(test::TTestFileSystem& fs) {
    fs.BeforeWrite = [state = state_](const std::string& path) {
      if (!state->passed && path.ends_with(state->target)) {
        state->passed = true;
        state->reached = true;
        state->go.acquire();
      }
    };
  }
  bool Reached() const { return state_->reached; }
  void Open() { state_->go.release(); }

 private:
  struct TState {
    std::string target;
    std::atomic<bool> passed{false}, reached{false};
    QSemaphore go;
  };
  std::shared_ptr<TState> state_;
};

// A window on step 5 with three JPEG pictures in its list and an output
// folder in the fixture's temporary folder.
class TStep5Window {
 public:
  // No beta note and no automatic filling of the list at the first showing:
  // the list holds the test's pictures and the boxes its questions alone.
  static test::TWizardFixture& Quiet(test::TWizardFixture& fixture) {
    fixture.Store().WriteString(kBaseKeyPath, "CurrVersion", std::string(kCurrVersionText));
    fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", false);
    return fixture;
  }

  TStep5Window() : window(Quiet(fixture).Window()) {
    page = static_cast<TStep5Page*>(window.Page(5));
    page->SetRunFileSystem(fs);
    page->SetPageOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) AddPicture(name);
    output = fixture.Temp().File("out") + "/";
    window.Options().OutputFolder = output;
    window.Options().ThumbTableRowCount = 2;
    window.Options().ThumbTableColumnCount = 2;
    window.show();
    window.GoToStep(5, false);
  }

  void AddPicture(const std::string& name) {
    const std::string path =
        fixture.Temp().Write("src/" + name, test::MakeJpeg(test::MakePhotoLikePicture(64, 48)));
    window.List().AddFile(path);
  }
  QProgressBar* Bar(const char* name) { return window.findChild<QProgressBar*>(name); }
  void Click() { QTest::mouseClick(window.NextButton(), Qt::LeftButton); }
  bool Exists(const std::string& name) const { return FileExists(output + name); }
  // Waits for the run to end and says how.
  TRunOutcome WaitForEnd(QSignalSpy& finished) {
    if (finished.isEmpty() && !finished.wait(10000)) return TRunOutcome::Stopped;
    return finished.takeFirst().at(0).value<TRunOutcome>();
  }

  // The file system outlives the window, whose end stops any run.
  test::TTestFileSystem fs;
  test::TWizardFixture fixture;
  TMainForm& window;
  TStep5Page* page = nullptr;
  std::string output;
  QList<QUrl> opened;
};

// Both folders hold the same files, byte for byte.
void CompareGalleries(const std::string& wizard, const std::string& cli) {
  auto filesBelow = [](const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && !test::IsGalleryIndexName(entry.path().filename().string()))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
  };
  const auto files = filesBelow(wizard);
  QCOMPARE(files, filesBelow(cli));
  for (const std::string& name : files) {
    const std::string a = test::ReadFileBytes(wizard + "/" + name);
    const std::string b = test::ReadFileBytes(cli + "/" + name);
    if (a == b) continue;
    // Texts name their first differing line; pictures just fail.
    const QStringList aLines = QString::fromStdString(a).split(QStringLiteral("\r\n"));
    const QStringList bLines = QString::fromStdString(b).split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < std::min(aLines.size(), bLines.size()); ++i)
      QCOMPARE(aLines[i], bLines[i]);
    QVERIFY2(false, name.c_str());
  }
}

}  // namespace

class Step5Test : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { qRegisterMetaType<TRunOutcome>(); }

  void ThreePicturesEndDoneWithShowMe() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.Click();
    // The buttons change at once, before the worker has done anything.
    QCOMPARE(w.window.NextMode(), TNextMode::Freeze);
    QVERIFY(!w.window.PrevButton()->isEnabled());
    QVERIFY(w.page->RunActive());

    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QCOMPARE(w.window.NextMode(), TNextMode::ShowMe);
    QCOMPARE(w.window.NextButton()->text(), QStringLiteral("&Show me!"));
    QVERIFY(w.window.PrevButton()->isEnabled());
    QVERIFY(w.window.NextButton()->isEnabled());
    QVERIFY(w.window.AbortButton()->isHidden());
    QVERIFY(w.window.NextButton()->hasFocus());
    for (int k = 1; k <= 5; ++k) QVERIFY(w.window.Indicator()->Ticked(k));
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->maximum(), 3);
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->value(), 3);
    // The gallery check goes on with the pages bar and fills it again.
    QSignalSpy checked(w.page, &TStep5Page::GalleryChecked);
    QVERIFY(checked.wait(20000));
    QCOMPARE(w.Bar("PagesProgressBar")->value(), w.Bar("PagesProgressBar")->maximum());
    QCOMPARE(w.Bar("PagesProgressBar")->accessibleName(), QStringLiteral("Pages..."));
    QVERIFY(w.Exists("thumbnails/c_thumb.jpg"));
    QVERIFY(w.Exists("GalleryOptions.gof"));
    w.fixture.SaveScreenshot(QStringLiteral("step5-done"));

    w.Click();
    QCOMPARE(w.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(w.output +
                                                                              "index.html"))});
    QCOMPARE(w.window.NextMode(), TNextMode::ShowMe);  // Show me! keeps its mode

    // A second run with nothing to write still shows the earlier gallery.
    w.window.GoToStep(4, false);
    w.window.GoToStep(5, false);
    w.window.List().Clear();
    w.window.List().InsertSeparator(0);
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QCOMPARE(w.window.NextMode(), TNextMode::ShowMe);
    w.Click();
    QCOMPARE(w.opened.size(), 2);
    QCOMPARE(w.opened.last(), w.opened.first());
  }

  // A re-run that found the gallery as it was says that nothing needed
  // making and how much it kept, not what the first run said.
  void AReRunThatChangedNothingSaysSo() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    QLabel* status = w.window.findChild<QLabel*>("RunStatusLabel");
    for (const bool again : {false, true}) {
      w.window.GoToStep(4, false);
      w.window.GoToStep(5, false);
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
      QCOMPARE(status->text().startsWith(QStringLiteral("Nothing needed making")), again);
    }
    QVERIFY(status->text().endsWith(QStringLiteral(" 3")));
  }

  // A gallery of albums tells how many albums and pictures it made and what
  // the album tree left out or overruled; nothing before a run, and no
  // album line once albums are off.
  void AlbumsMadeAndWhatTheTreeLeftOutAreTold() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    auto* told = w.window.findChild<QLabel*>(QStringLiteral("StaleFilesLabel"));
    w.AddPicture("Crete/d.jpg");
    w.AddPicture("Rome/e.jpg");
    w.fixture.Temp().Write("src/Crete/album.txt", "Crete\ncover: missing.jpg\n");
    w.window.Options().Albums = TAlbums::Folders;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(told->isHidden());
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    const QStringList lines = told->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Albums made: 2   Pictures: 5"));
    QCOMPARE(lines.value(1), QStringLiteral("Albums: left out or overruled:"));
    QVERIFY2(lines.value(2).startsWith(QStringLiteral("cover \"missing.jpg\" is no picture of the album")),
             qPrintable(lines.value(2)));
    QVERIFY(told->isVisible());
    QVERIFY(w.Exists("crete/index.html"));
    w.fixture.SaveScreenshot(QStringLiteral("step5-albums"));

    w.window.Options().Albums = TAlbums::No;
    w.window.GoToStep(4, false);
    w.window.GoToStep(5, false);
    QVERIFY(told->isHidden());  // the last run's words are gone before Create
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QVERIFY2(!told->text().contains(QStringLiteral("Albums")), qPrintable(told->text()));
  }

  // After every finished run the gallery is checked off the window's
  // thread; the result, the GPS count with the files named and the list of
  // problems show.
  void CheckAfterRunShowsItsResultAndTheProblems() {
    for (const bool tagged : {false, true}) {
      TStep5Window w;
      if (tagged) QVERIFY(test::TagGpsWithExiftool(w.fixture.Temp().File("src/b.jpg")));
      QSignalSpy checked(w.page, &TStep5Page::GalleryChecked);
      QVERIFY(QTest::qWaitForWindowActive(&w.window));
      w.Click();
      QVERIFY(checked.wait(20000));
      auto* result = w.window.findChild<QLabel*>("CheckResultLabel");
      auto* located = w.window.findChild<QLabel*>("LocationSummaryLabel");
      auto* show = w.window.findChild<QPushButton*>("ShowProblemsButton");
      QVERIFY(located->isVisible());
      if (!tagged) {
        QCOMPARE(result->text(), QStringLiteral("Gallery checked: no problems"));
        QCOMPARE(located->text(), QStringLiteral("Published pictures that tell where they were taken: 0"));
        QVERIFY(!show->isVisible());
        continue;
      }
      QCOMPARE(result->text(), QStringLiteral("Gallery checked, problems found: 1"));
      // The file is named with what tells its place.
      QCOMPARE(located->text().split(QLatin1Char('\n')),
               QStringList({QStringLiteral("Published pictures that tell where they were taken: 1"),
                            QStringLiteral("images/b.jpg: GPSLatitudeRef, GPSLongitudeRef, "
                                           "GPSLatitude, GPSLongitude, XMP exif:GPSLatitude, "
                                           "XMP exif:GPSLongitude, XMP photoshop:City")}));
      QVERIFY(show->isVisible());
      const QStringList letters = AltLettersOfVisibleButtons(w.window);
      QVERIFY2(QSet<QString>(letters.begin(), letters.end()).size() == letters.size(),
               qPrintable(letters.join(QLatin1Char(' '))));
      QString listed;
      w.fixture.Dialogs().Queue(test::TDialogScript([&](QDialog& dialog) {
        listed = dialog.findChild<QPlainTextEdit*>("ProblemsList")->toPlainText();
        return int(QDialog::Rejected);
      }));
      QTest::mouseClick(show, Qt::LeftButton);
      // The problem, with the fields that tell the place, then the notes.
      const QStringList lines = listed.split(QLatin1Char('\n'));
      QCOMPARE(lines.value(0), QStringLiteral("images/b.jpg: the picture tells where it was taken: "
                                              "GPSLatitudeRef, GPSLongitudeRef, GPSLatitude, "
                                              "GPSLongitude, XMP exif:GPSLatitude, "
                                              "XMP exif:GPSLongitude, XMP photoshop:City"));
      QCOMPARE(lines.value(1), QStringLiteral("Notes:"));
      QVERIFY(lines.contains(QStringLiteral(".zelvora-index.sqlite: a working file that need not be "
                                            "uploaded (it may name folders of this computer)")));
    }
  }

  // c leaves the list: its thumbnail, copy and page are left and told, or
  // removed when step 4's box says so.
  void FilesOfEarlierRunsAreToldOrRemovedAsStepFourSays() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    auto* told = w.window.findChild<QLabel*>(QStringLiteral("StaleFilesLabel"));
    const QString left =
        QStringLiteral("Files of earlier runs that the gallery no longer uses, left in the "
                       "output folder: 3");
    for (const bool remove : {false, false, true}) {
      w.fixture.Store().WriteBool(kOptionsKeyPath, kRemoveStaleFilesKey, remove);
      w.window.GoToStep(4, false);
      w.window.GoToStep(5, false);
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
      if (w.window.List().Count() == 3) {
        QVERIFY(told->isHidden());
        w.window.List().Delete(2);
      } else if (!remove) {
        QCOMPARE(told->text(), left);
      } else {
        QCOMPARE(told->text(), QStringLiteral(
            "Files of earlier runs that the gallery no longer uses, removed: 3"));
        QVERIFY(!w.Exists("thumbnails/c_thumb.jpg"));
      }
    }
  }

  void FreezeLetsThePictureFinishThenContinueAndAbort() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    TWriteGate gate("a_thumb.jpg"), second("c_thumb.jpg");
    gate.Install(w.fs);
    w.Click();
    QTRY_VERIFY(gate.Reached());
    w.Click();  // Free&ze while the first thumbnail is being written
    QCOMPARE(w.window.NextMode(), TNextMode::Freeze);
    gate.Open();
    QTRY_COMPARE(w.window.NextMode(), TNextMode::Continue);
    QTRY_VERIFY(w.window.NextButton()->isEnabled());  // the run waits
    QVERIFY(w.window.AbortButton()->isVisible());
    QVERIFY(!w.window.PrevButton()->isEnabled());
    // The picture under way was finished, thumbnail and copy; nothing more.
    QVERIFY(w.Exists("thumbnails/a_thumb.jpg"));
    QVERIFY(w.Exists("images/a.jpg"));
    QVERIFY(!w.Exists("thumbnails/b_thumb.jpg"));
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->value(), 1);

    second.Install(w.fs);
    w.Click();  // &Continue
    QCOMPARE(w.window.NextMode(), TNextMode::Freeze);
    QTRY_VERIFY(second.Reached());
    QTRY_VERIFY(w.window.AbortButton()->isHidden());
    QTRY_VERIFY(w.window.NextButton()->isEnabled());
    w.fixture.SaveScreenshot(QStringLiteral("step5-running"));
    w.Click();  // Free&ze again
    second.Open();
    QTRY_COMPARE(w.window.NextMode(), TNextMode::Continue);
    QTRY_VERIFY(w.window.NextButton()->isEnabled());  // the run waits
    QVERIFY(w.window.AbortButton()->isVisible());
    w.fixture.SaveScreenshot(QStringLiteral("step5-paused"));

    QTest::mouseClick(w.window.AbortButton(), Qt::LeftButton);
    QCOMPARE(w.window.NextMode(), TNextMode::Create);
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->value(), 0);
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Stopped);
    QCOMPARE(w.window.NextMode(), TNextMode::Create);
    QVERIFY(w.window.AbortButton()->isHidden());
    QVERIFY(w.window.PrevButton()->isEnabled());
    QVERIFY(w.window.NextButton()->isEnabled());
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->value(), 0);
    QCOMPARE(w.Bar("PagesProgressBar")->value(), 0);
    QVERIFY(!w.Exists("index.html"));
    QVERIFY(!w.window.Indicator()->Ticked(5));
  }

  void OverwriteAnsweredNoToAllKeepsCopiesAndCancelStops() {
    {
      TStep5Window w;
      QSignalSpy finished(w.page, &TStep5Page::RunFinished);
      test::TempDir& temp = w.fixture.Temp();
      // A gallery made before the index: its copies are asked about one by one.
      for (const char* name : {"out/ImageIndex.igl", "out/GalleryOptions.gof"}) temp.Write(name, "");
      temp.Write("out/images/a.jpg", "old a");
      temp.Write("out/images/b.jpg", "old b");
      w.fixture.Dialogs().Queue(TOverwriteReply::NoToAll);
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
      const auto& asked = w.fixture.Dialogs().Asked();
      QCOMPARE(asked.size(), size_t{1});  // "N&o to All" stands for the rest
      QCOMPARE(asked[0].kind, QStringLiteral("overwrite"));
      QCOMPARE(asked[0].text, QStringLiteral("File already exists:\n%1\nYou are sure to rewrite "
                                             "this file?")
                                  .arg(QString::fromStdString(w.output + "images/a.jpg")));
      QCOMPARE(test::ReadFileBytes(w.output + "images/a.jpg"), std::string("old a"));
      QCOMPARE(test::ReadFileBytes(w.output + "images/b.jpg"), std::string("old b"));
      QVERIFY(w.Exists("images/c.jpg"));
      QVERIFY(w.Exists("thumbnails/a_thumb.jpg"));
    }
    {
      TStep5Window w;
      QSignalSpy finished(w.page, &TStep5Page::RunFinished);
      for (const char* name : {"out/ImageIndex.igl", "out/GalleryOptions.gof"})
        w.fixture.Temp().Write(name, "");
      w.fixture.Temp().Write("out/images/b.jpg", "old b");
      w.fixture.Dialogs().Queue(TOverwriteReply::Cancel);
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Stopped);
      QCOMPARE(w.fixture.Dialogs().Asked().size(), size_t{1});
      QCOMPARE(w.window.NextMode(), TNextMode::Create);
      QVERIFY(w.Exists("images/a.jpg"));  // what was written before stays
      QVERIFY(!w.Exists("thumbnails/c_thumb.jpg"));
      QCOMPARE(test::ReadFileBytes(w.output + "images/b.jpg"), std::string("old b"));
    }
  }

  void AFolderOfTheUsersOwnIsAskedAboutOnceAndNoLeavesItAsItWas() {
    // Enter answers as No does: a stray key replaces nothing.
    const std::vector<test::TScriptedDialogs::TAnswer> answers = {
        QMessageBox::No, test::TPressEnter{}, QMessageBox::Yes};
    for (const auto& answer : answers) {
      const bool yes = std::holds_alternative<QMessageBox::StandardButton>(answer) &&
                       std::get<QMessageBox::StandardButton>(answer) == QMessageBox::Yes;
      TStep5Window w;
      QSignalSpy finished(w.page, &TStep5Page::RunFinished);
      w.fixture.Temp().Write("out/index.html", "my home");
      w.fixture.Temp().Write("out/images/b.jpg", "my b");
      w.fixture.Dialogs().Queue(answer);
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), yes ? TRunOutcome::Done : TRunOutcome::Stopped);
      const auto& asked = w.fixture.Dialogs().Asked();
      QCOMPARE(asked.size(), size_t{1});  // once for all: the copy is not asked about again
      QCOMPARE(asked[0].kind, QStringLiteral("message"));
      QCOMPARE(asked[0].text,
               QStringLiteral("The output folder holds no gallery, but files of these names, "
                              "which the gallery would replace:\nimages/b.jpg\nindex.html\n"
                              "Replace them? No leaves the folder as it is and makes no gallery."));
      QCOMPARE(test::ReadFileBytes(w.output + "index.html") == "my home", !yes);
      QCOMPARE(test::ReadFileBytes(w.output + "images/b.jpg") == "my b", !yes);
      QCOMPARE(std::filesystem::exists(w.output + "thumbnails"), yes);
      QCOMPARE(w.window.NextMode(), yes ? TNextMode::ShowMe : TNextMode::Create);
      QCOMPARE(w.window.findChild<QLabel*>("RunStatusLabel")->text().isEmpty(), yes);
    }
  }

  void FullDiskWaitsPausedAndContinueRetriesTheSameFile() {
    std::atomic<bool> filled = false;
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    w.fs.BeforeWrite = [&](const std::string& target) {
      if (target.ends_with("b_thumb.jpg") && !filled) w.fs.DiskFull = filled = true;
    };
    w.Click();
    QTRY_COMPARE(w.fixture.Dialogs().Asked().size(), size_t{1});
    const test::TAskedDialog message = w.fixture.Dialogs().Asked()[0];
    QCOMPARE(message.caption, QStringLiteral(" Write Error"));
    QCOMPARE(message.text,
             QStringLiteral("There is no free space on the disk \"/test-volume\"\nPlease, free the "
                            "space for files and press the Continue button\nto continue making "
                            "of gallery, or press the Abort button to abort."));
    QTRY_COMPARE(w.window.NextMode(), TNextMode::Continue);
    QTRY_VERIFY(w.window.NextButton()->isEnabled());  // the run waits
    QVERIFY(w.window.AbortButton()->isVisible());
    QVERIFY(w.page->RunActive());
    QVERIFY(!w.Exists("thumbnails/b_thumb.jpg"));

    w.fs.DiskFull = false;  // the user frees space
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QVERIFY(w.Exists("thumbnails/b_thumb.jpg"));
    const auto written = w.fs.WrittenBelow(w.fixture.Temp().File("out"));
    QCOMPARE(std::count(written.begin(), written.end(), "thumbnails/b_thumb.jpg"), 1);
    QCOMPARE(w.fixture.Dialogs().Asked().size(), size_t{1});
  }

  void FailedWriteAndCopyStopWithTheirMessage() {
    {
      TStep5Window w;
      QSignalSpy finished(w.page, &TStep5Page::RunFinished);
      w.fs.FailWritesTo = "page1.html";
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Stopped);
      const auto& asked = w.fixture.Dialogs().Asked();
      QCOMPARE(asked.size(), size_t{1});
      QCOMPARE(asked[0].caption, QStringLiteral(" Write Error"));
      QCOMPARE(asked[0].text, QStringLiteral("There was a file write error.\nThe creation of the "
                                             "gallery is aborted."));
      QCOMPARE(w.window.NextMode(), TNextMode::Create);
      QVERIFY(w.window.PrevButton()->isEnabled());
    }
    {
      TStep5Window w;
      QSignalSpy finished(w.page, &TStep5Page::RunFinished);
      w.fs.FailCopiesTo = "images/b.jpg";
      w.Click();
      QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Stopped);
      const auto& asked = w.fixture.Dialogs().Asked();
      QCOMPARE(asked.size(), size_t{1});
      QCOMPARE(asked[0].caption, QStringLiteral(" Copy Error"));
      QCOMPARE(asked[0].text,
               QStringLiteral("There was a file copy error:\n\n%1\n\nThe creation of the gallery "
                              "is aborted.")
                   .arg(QString::fromStdString(w.output + "images/b.jpg")));
    }
  }

  void ClosingMidRunStopsTheRunAndWritesTheSettings() {
    // Paused at its check point, the run cannot write on once it is told.
    for (bool close : {true, false}) {
      TStep5Window w;
      TWriteGate gate("a_thumb.jpg");
      gate.Install(w.fs);
      w.Click();
      QTRY_VERIFY(gate.Reached());
      w.Click();
      gate.Open();
      QTRY_COMPARE(w.window.NextMode(), TNextMode::Continue);
      QTRY_VERIFY(w.window.NextButton()->isEnabled());  // the run waits
      QVERIFY(w.page->RunActive());
      if (!close) continue;  // destroyed without a close
      // Closing asks first, as Abort would stop the run; No keeps it.
      w.fixture.Dialogs().Queue(QMessageBox::No);
      QVERIFY(!w.window.close());
      QVERIFY(w.page->RunActive());
      QCOMPARE(w.fixture.Dialogs().Asked().back().text,
               QStringLiteral("The gallery is still being made. Stop making it and close?"));
      w.fixture.Dialogs().Queue(QMessageBox::Yes);
      w.fixture.CloseWindow();
      QVERIFY(!FileExists(w.output + "thumbnails/b_thumb.jpg"));
      QVERIFY(!FileExists(w.output + "index.html"));
      QVERIFY(w.fixture.Store().ValueExists(kOptionsKeyPath, "FolderHistoryLimit"));
    }
    {
      // Closed while a picture is being written: the run stops wherever it
      // stands, and the window still goes and saves.
      TStep5Window w;
      TWriteGate gate("b_thumb.jpg");
      gate.Install(w.fs);
      w.Click();
      QTRY_VERIFY(gate.Reached());
      gate.Open();
      w.fixture.Dialogs().Queue(QMessageBox::Yes);  // when the run is still on
      w.fixture.CloseWindow();
      QVERIFY(w.fixture.Store().ValueExists(kOptionsKeyPath, "FolderHistoryLimit"));
    }
  }

  // No to "Stop making it and close?" takes the close back entirely: step 1
  // reads folders afterwards as before.
  void ARefusedCloseLeavesStepOneReadingFolders() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    TWriteGate gate("a_thumb.jpg");
    gate.Install(w.fs);
    w.Click();
    QTRY_VERIFY(gate.Reached());
    w.fixture.Dialogs().Queue(QMessageBox::No);
    QVERIFY(!w.window.close());
    QCOMPARE(w.fixture.Dialogs().Asked().back().defaultButton, QMessageBox::No);
    gate.Open();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);

    for (const char* name : {"other/x.jpg", "other/y.jpg"})
      w.fixture.Temp().Write(name, test::MakeJpeg(test::MakePhotoLikePicture(8, 8)));
    w.window.GoToStep(1, false);
    auto* step1 = static_cast<TStep1Page*>(w.window.Page(1));
    step1->findChild<QCheckBox*>("AutoFillCheckBox")->setChecked(true);
    step1->findChild<QComboBox*>("SourceFolderNameEdit")
        ->setEditText(QString::fromStdString(w.fixture.Temp().File("other")));
    step1->OpenSourceFolder();
    QCOMPARE(w.window.List().ImageCount(), 2);
  }

  // A home page beside the gallery is reached from the album pages too,
  // and the check after the run finds nothing wrong with their links.
  void AlbumPagesLinkHomeFromTheirOwnFolder() {
    TStep5Window w;
    QSignalSpy checked(w.page, &TStep5Page::GalleryChecked);
    w.AddPicture("Crete/d.jpg");
    w.window.Options().Albums = TAlbums::Folders;
    w.window.Options().Navig_HomeURL = "../myhome.html";
    w.window.Options().PageStyle = TPageStyle::Modern;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.Click();
    QVERIFY(checked.wait(20000));
    QCOMPARE(w.window.findChild<QLabel*>("CheckResultLabel")->text(),
             QStringLiteral("Gallery checked: no problems"));
    int linked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(w.output + "crete")) {
      const std::string page = test::ReadFileBytes(entry.path().string());
      QVERIFY2(page.find("\"../myhome.html\"") == std::string::npos, entry.path().c_str());
      linked += page.find("\"../../myhome.html\"") != std::string::npos;
    }
    QVERIFY(linked > 0);
  }

  void BackgroundPictureOfStepTwoGoesIntoTheGallery() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    // The picture chosen with step 2's "Change..." button.
    const std::string background = w.fixture.Temp().Write(
        "bg/paper.jpg", test::MakeJpeg(test::MakePhotoLikePicture(32, 32)));
    w.fixture.Dialogs().Queue(QString::fromStdString(background));
    w.window.findChild<QPushButton*>("BackgroundImageChangeButton")->click();
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QCOMPARE(test::ReadFileBytes(w.output + "thumbnails/paper.jpg"),
             test::ReadFileBytes(background));
    QCOMPARE(w.window.Options().HTMLPage_Background, std::string("thumbnails/paper.jpg"));
  }

  void AStoppedRunsLateReportsLeaveTheNextRunAlone() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    TWriteGate gate("a_thumb.jpg");
    gate.Install(w.fs);
    w.Click();
    QTRY_VERIFY(gate.Reached());
    gate.Open();
    // Stopped and started again before the first run's reports come in.
    w.page->StopRunForClose();
    w.fixture.Dialogs().Queue(TOverwriteReply::YesToAll);  // the first copy is there
    w.page->OnCreateGalleryClick();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    QVERIFY(!w.page->RunActive());
    QCOMPARE(w.window.NextMode(), TNextMode::ShowMe);
    QCOMPARE(w.Bar("ThumbnailsProgressBar")->value(), 3);
    QTest::qWait(50);  // anything still queued from the first run
    QCOMPARE(finished.size(), 0);
  }

  void UnreadablePicturesAreNamedAndRawCopiesFillThePagesBar() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    test::TempDir& temp = w.fixture.Temp();
    const std::string fake = temp.Write("src/fake.jpg", "not a JPEG at all");
    w.window.List().AddFile(fake);
    const std::string jpeg = test::MakeJpeg(test::MakePhotoLikePicture(64, 48));
    const std::string cut = temp.Write("src/cut.jpg", jpeg.substr(0, jpeg.size() * 2 / 3));
    w.window.List().AddFile(cut);
    w.window.List().AddFile(temp.Write("src/d.bmp", test::MakeBmp(test::MakeTestPattern(50, 40))));
    TGallerySet& options = w.window.Options();
    options.ConvertWebIncompatibleImagesToJPEG = false;  // d.bmp is copied as it is, no page
    options.Thumb_Description.ShowDescription = true;
    options.Thumb_Description.ShowFlags = Show_ImageSides;
    options.Image_MaxWidth = 1024;
    options.Image_MaxHeight = 768;
    w.fixture.Dialogs().Queue(QMessageBox::Ok);
    QSignalSpy checked(w.page, &TStep5Page::GalleryChecked);
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);
    // The gallery check after the run takes the pages bar over and fills it.
    QVERIFY(checked.count() > 0 || checked.wait(20000));
    QCOMPARE(w.Bar("PagesProgressBar")->value(), w.Bar("PagesProgressBar")->maximum());
    QVERIFY(w.Exists("images/d.bmp"));

    const auto& asked = w.fixture.Dialogs().Asked();
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].caption, QStringLiteral(" Zelvora!"));
    QCOMPARE(asked[0].text,
             QStringLiteral("These pictures could not be read. The gallery leaves them out:\n\n") +
                 QString::fromStdString(fake) +
                 QStringLiteral(": not a picture\n\nThese pictures are damaged. The gallery shows "
                                "them as far as they could be read:\n\n") +
                 QString::fromStdString(cut) + QStringLiteral(": damaged"));
    QVERIFY(w.Exists("images/cut.jpg"));
    QVERIFY(!w.Exists("images/fake.jpg"));
    // The unreadable picture's caption names no size; the others keep theirs.
    const std::string pages = test::ReadFileBytes(w.output + "page1.html") +
                              test::ReadFileBytes(w.output + "page2.html");
    QVERIFY(pages.find("64&nbsp;x&nbsp;48") != std::string::npos);
    QVERIFY(pages.find("1024&nbsp;x&nbsp;768") == std::string::npos);
    w.fixture.SaveScreenshot(QStringLiteral("step5-unreadable-named"));
  }

  void FirstRunWizardAndPlainZelvoraMakeWriteTheSameGallery() {
    // A first run: nothing of the gallery's style stored. No welcome note
    // and no automatic adding, which shape nothing of the gallery.
    test::TWizardFixture fixture;
    TStep5Window::Quiet(fixture);
    test::TempDir& temp = fixture.Temp();
    for (const char* name : {"photos/a.jpg", "photos/b.jpg"})
      temp.Write(name, test::MakeJpeg(test::MakePhotoLikePicture(900, 700)));
    temp.Write("photos/c.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
    std::filesystem::create_directory(temp.File("out"));

    TMainForm& window = fixture.Window();
    window.show();
    QVERIFY(AddFolderImages(window.List(), temp.File("photos"), false));
    QVERIFY(window.GoToStep(4, true));
    window.Step4()->OutputFolderBox()->setEditText(QString::fromStdString(temp.File("out")));
    QVERIFY(window.GoToStep(5, true));
    auto* page = static_cast<TStep5Page*>(window.Page(5));
    QSignalSpy finished(page, &TStep5Page::RunFinished);
    QTest::mouseClick(window.NextButton(), Qt::LeftButton);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.takeFirst().at(0).value<TRunOutcome>(), TRunOutcome::Done);

    QProcess make;
    make.start(QString::fromLocal8Bit(qgetenv("ZELVORA_BUILD_DIR")) + "/zelvora-make",
               {"--folder", QString::fromStdString(temp.File("photos")),
                QString::fromStdString(temp.File("cli"))});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
    CompareGalleries(temp.File("out"), temp.File("cli"));
  }

  void WizardAndZelvoraMakeWriteTheSameGallery() {
    TStep5Window w;
    QSignalSpy finished(w.page, &TStep5Page::RunFinished);
    test::TempDir& temp = w.fixture.Temp();
    temp.Write("src/d.bmp", test::MakeBmp(test::MakeTestPattern(50, 40)));
    w.window.List().InsertSeparator(1);
    w.window.List().AddFile(temp.File("src/d.bmp"));
    w.window.Options().Thumb_Description.Set(Show_ImageName, true);
    w.window.Options().RenameImageMask.clear();
    w.Click();
    QCOMPARE(w.WaitForEnd(finished), TRunOutcome::Done);

    // The same list and options, given to zelvora-make. An options file
    // cannot carry the Default mark of a colour; leaving the line out keeps
    // the marked default.
    TStringList lines;
    QVERIFY(w.window.Options().SaveToStrings(lines));
    std::string optionsText;
    for (const std::string& line : lines) {
      if (line.starts_with("HTMLPage_DisabledLinkColor=") &&
          IsDefaultColor(w.window.Options().HTMLPage_DisabledLinkColor))
        continue;
      optionsText += line + "\r\n";
    }
    temp.Write("options.gof", optionsText);
    const std::string list = temp.Write(
        "list.txt", temp.File("src/a.jpg") + "\r\n\r\n" + temp.File("src/b.jpg") + "\r\n" +
                        temp.File("src/c.jpg") + "\r\n" + temp.File("src/d.bmp") + "\r\n");
    QProcess make;
    make.start(QString::fromLocal8Bit(qgetenv("ZELVORA_BUILD_DIR")) + "/zelvora-make",
               {"--options", QString::fromStdString(temp.File("options.gof")), "--list",
                QString::fromStdString(list), QString::fromStdString(temp.File("cli"))});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);

    CompareGalleries(temp.File("out"), temp.File("cli"));
    QVERIFY(FileExists(temp.File("out/images/d.jpg")));
  }

};

QTEST_MAIN(Step5Test)
#include "Step5_uitest.moc"
