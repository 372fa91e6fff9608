// Step 1's album and order choices: they feed the option set, are
// remembered at once, come back at the next start and after an import; the
// list tells each picture's album and date taken.

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QtTest>
#include <filesystem>

#include "app/ImageListModel.h"
#include "app/steps/AlbumOptionsPanel.h"
#include "app/steps/Step1Page.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "settings/SettingsTable.h"
#include "support/PictureWriters.h"
#include "support/WizardFixture.h"

using namespace zelvora;

namespace {
// Looks up the step 1 page among the window's children. findChild returns null when there is none,
// and the tests use the result without checking, so each test assumes the page exists.
TStep1Page* Step1(TMainForm& window) { return window.findChild<TStep1Page*>(); }
}  // namespace

class AlbumOptionsTest : public QObject {
  Q_OBJECT
 private slots:
  // Uses two window lifetimes on one fixture. The first window sets the choices and closes, and
  // the second reads them back from the same settings store. A fresh option set then resets them.
  void ChoicesAreTakenRememberedAndShownBack() {
    test::TWizardFixture fixture;
    {
      TMainForm& window = fixture.Window();
      TAlbumOptionsPanel* panel = Step1(window)->AlbumPanel();
      // There are three sort choices. Index 2 is read back below as TSortBy::Date, and index 0 as
      // TSortBy::List after the reset.
      QCOMPARE(panel->SortByBox()->count(), 3);
      QVERIFY(!panel->AlbumsBox()->isChecked());
      QVERIFY(!panel->SortOrderBox()->isEnabled());

      // Ticking albums is expected to also tick the include-subfolders box on the same page.
      panel->AlbumsBox()->click();
      QVERIFY(Step1(window)->findChild<QCheckBox*>(QStringLiteral("InclSubfoldersCheckBox"))
                  ->isChecked());
      // In Qt, setCurrentIndex alone does not emit activated, which fires only on a user's pick.
      // The test emits it by hand so the panel's handler runs as it would for a real choice.
      panel->SortByBox()->setCurrentIndex(2);
      emit panel->SortByBox()->activated(2);
      QVERIFY(panel->SortOrderBox()->isEnabled());  // albums by date: which end first
      panel->SortOrderBox()->setCurrentIndex(1);
      emit panel->SortOrderBox()->activated(1);

      // The choices reach the window's option set at once, with no Next or Apply step.
      QCOMPARE(window.Options().Albums, TAlbums::Folders);
      QCOMPARE(window.Options().SortBy, TSortBy::Date);
      QCOMPARE(window.Options().SortOrder, TSortOrder::OldestFirst);
      // They are also written to the store before the window closes. "?" is the fallback for a
      // missing key, so a missing write fails the comparison.
      QCOMPARE(fixture.Store().ReadString(kOptionsKeyPath, "GalPage_SortBy", "?"),
               std::string("date"));
      // The next fixture.Window() call yields a window expected to read the stored choices back.
      fixture.CloseWindow();
    }
    TMainForm& again = fixture.Window();
    TAlbumOptionsPanel* panel = Step1(again)->AlbumPanel();
    QVERIFY(panel->AlbumsBox()->isChecked());
    QCOMPARE(panel->SortByBox()->currentIndex(), 2);
    QCOMPARE(panel->SortOrderBox()->currentIndex(), 1);
    QCOMPARE(again.Options().SortOrder, TSortOrder::OldestFirst);

    // A default-constructed gallery set must override the remembered choices, giving no albums and
    // list order.
    Step1(again)->ShowOptionSet(TGallerySet());  // an imported gallery of old
    QVERIFY(!panel->AlbumsBox()->isChecked());
    QCOMPARE(panel->SortByBox()->currentIndex(), 0);
    QCOMPARE(again.Options().Albums, TAlbums::No);
    QCOMPARE(again.Options().SortBy, TSortBy::List);
  }

  // A library whose pictures all sit in subfolders: ticking albums reads
  // them at once, without another Enter in the folder box.
  void TickingAlbumsReadsTheSubfoldersAtOnce() {
    test::TWizardFixture fixture;
    // Both pictures sit below subfolders and none lies directly in library, so a read without
    // subfolders finds nothing.
    fixture.Temp().Write("library/2024/a.jpg", test::MakeJpeg(test::MakeTestPattern(8, 8)));
    fixture.Temp().Write("library/2025/Rome/b.jpg", test::MakeJpeg(test::MakeTestPattern(8, 8)));
    fixture.Store().WriteString(kHistoryKeyPath, "ImageSourceFolder", fixture.Temp().File("library"));
    // With auto-fill on and the source folder remembered, the window reads the folder when it
    // starts.
    fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", true);
    TMainForm& window = fixture.Window();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Waits for that first read to finish, so the count of 0 below is settled rather than taken
    // mid-read.
    QTRY_VERIFY(!Step1(window)->Busy());
    QCOMPARE(window.List().Count(), 0);
    // A real mouse press at (6,6), inside the box near its corner, so the tick goes through the
    // widget's own event handling.
    QTest::mouseClick(Step1(window)->AlbumPanel()->AlbumsBox(), Qt::LeftButton, {}, QPoint(6, 6));
    // QTRY_COMPARE polls, by default for up to five seconds, for the re-read the tick starts to
    // find both pictures.
    QTRY_COMPARE(window.List().Count(), 2);
  }

  void ListTellsAlbumAndDateTaken() {
    test::TWizardFixture fixture;
    TMainForm& window = fixture.Window();
    const std::string root = fixture.Temp().File("library");
    std::filesystem::create_directories(root + "/2024/Crete");
    // The expected "taken" time, 12 Aug 2024 15:30, matches the date and time in this file name.
    // The seconds are not shown.
    const std::string picture = root + "/2024/Crete/IMG_20240812_153012.jpg";
    fixture.Temp().Write("library/2024/Crete/IMG_20240812_153012.jpg",
                         test::MakeJpeg(test::MakeTestPattern(8, 8)));
    // The album is measured from this source folder, so the picture's folder below root reads as
    // "2024/Crete".
    Step1(window)->findChild<QComboBox*>(QStringLiteral("SourceFolderNameEdit"))
        ->setEditText(QString::fromStdString(root));
    // Albums are ticked before the file is added.
    Step1(window)->AlbumPanel()->AlbumsBox()->click();
    window.List().AddFile(picture);
    // qobject_cast returns null if the view's model is not a TImageListModel, and the QVERIFY
    // catches that before the model is used.
    auto* model = qobject_cast<TImageListModel*>(
        Step1(window)->findChild<QAbstractItemView*>(QStringLiteral("GalleryImageListBox"))->model());
    QVERIFY(model);
    // Row 0 is the only file. Its tooltip puts the album line and the date line on separate lines,
    // joined by a newline.
    const QString tip = model->data(model->index(0), Qt::ToolTipRole).toString();
    QCOMPARE(tip, QStringLiteral("album: 2024/Crete\ntaken: 12 Aug 2024 15:30"));
  }
};

QTEST_MAIN(AlbumOptionsTest)
#include "AlbumOptions_uitest.moc"
