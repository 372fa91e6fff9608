// Step 1 of the wizard: opening folders, the list buttons and keys, the
// preview, comments, and saving, loading and importing lists.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "app/steps/Step1Page.h"
#include "controls/UsefulFileBox.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ListFiles.h"
#include "settings/SettingsTable.h"
#include "support/PictureWriters.h"
#include "support/WizardFixture.h"

using namespace zelvora;

namespace {

// A window on step 1 whose remembered source folder is the given one, with
// automatic adding as asked; returns once that folder has been opened.
class TStep1 {
 public:
  // The store writes come before Window(), so the window reads the folder and auto-fill choice
  // when it is created. The constructor then shows the window and waits until it is exposed, the
  // page is no longer busy and the file box lists the folder; a test that started earlier could
  // see an empty or half-read list.
  explicit TStep1(const std::string& folder, bool autoFill = true) {
    fixture.Store().WriteString(kHistoryKeyPath, "ImageSourceFolder", folder);
    fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", autoFill);
    window = &fixture.Window();
    // Page 1 is taken to be step 1; the cast is not checked.
    page = static_cast<TStep1Page*>(window->Page(1));
    files = page->findChild<TUsefulFileBox*>("ImageFilesListBox");
    images = page->findChild<QListView*>("GalleryImageListBox");
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(!page->Busy() && files->Directory() == folder);
  }

  // Looks a child up by object name under the page and stops the whole run with qFatal when it is
  // missing, so a renamed control fails loudly instead of through a null pointer.
  template <typename T>
  T* Find(const char* name) const {
    T* found = page->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
  }
  void Click(const char* button) { QTest::mouseClick(Find<QAbstractButton>(button), Qt::LeftButton); }
  // Menu commands are QActions under the page, triggered directly without opening a menu.
  void Trigger(const char* item) { Find<QAction>(item)->trigger(); }
  TImageGalleryList& List() { return window->List(); }
  QString Count() { return Find<QLabel>("ImagesCountLabel")->text(); }
  // Selects the given rows and makes the first one current without changing the selection
  // (NoUpdate). rows must not be empty, since its first element is read. The list takes the focus
  // first so later key clicks reach it.
  void SelectImageRows(std::initializer_list<int> rows) {
    images->setFocus();
    QItemSelectionModel* selection = images->selectionModel();
    selection->clearSelection();
    for (int row : rows) selection->select(images->model()->index(row, 0), QItemSelectionModel::Select);
    selection->setCurrentIndex(images->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
  }
  // Returns the list's line texts and, on the way, checks that the view shows exactly those rows.
  // QCOMPARE returns from the function it is in on failure, so it runs inside a void lambda
  // instead of this function that returns a vector.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < List().Count(); ++i) names.push_back(List().LineText(i));
    // The view must show exactly the list's lines.
    [&] {
      QCOMPARE(images->model()->rowCount(), List().Count());
      for (int i = 0; i < List().Count(); ++i) {
        QCOMPARE(images->model()->index(i, 0).data().toString().toStdString(), names[i]);
      }
    }();
    return names;
  }

  // Members are destroyed in reverse order, so these raw pointers go before the fixture the window
  // and controls were taken from.
  test::TWizardFixture fixture;
  TMainForm* window = nullptr;
  TStep1Page* page = nullptr;
  TUsefulFileBox* files = nullptr;
  QListView* images = nullptr;
};

// Builds a decodable JPEG of the given size from a test pattern, for tests that need known picture
// dimensions.
std::string Jpeg(int width, int height) { return test::MakeJpeg(test::MakeTestPattern(width, height)); }

}  // namespace

class Step1PageTest : public QObject {
  Q_OBJECT
 private slots:
  // A folder shows only its own pictures: notes.txt is left out, and so is A/sub/c.gif while
  // subfolders are off. The names come sorted, a.JPG before b.jpg.
  void OpeningAFolderReplacesTheListInPathOrder() {
    test::TempDir temp;
    for (const char* name : {"A/b.jpg", "A/a.JPG", "A/sub/c.gif", "A/notes.txt", "B/y.bmp", "B/x.jpg"}) {
      temp.Write(name, "");
    }
    TStep1 step(temp.File("A"));
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.JPG", "b.jpg"}));
    // The count label shows the number of pictures in the list.
    QCOMPARE(step.Count(), QStringLiteral("2"));

    // Enter in the box opens what it names; the list is replaced.
    QComboBox* box = step.Find<QComboBox>("SourceFolderNameEdit");
    box->setEditText(QString::fromStdString(temp.File("B")));
    QTest::keyClick(box, Qt::Key_Return);  // the combo box holds the focus
    QCOMPARE(step.Names(), (std::vector<std::string>{"x.jpg", "y.bmp"}));
    QCOMPARE(step.List().Items(0)->FileName, temp.File("B/x.jpg"));

    // Browse: the chosen folder heads the history and is opened, with its subfolders.
    step.Find<QCheckBox>("InclSubfoldersCheckBox")->setChecked(true);
    // The queued path is what the folder dialog opened by Button1 returns.
    step.fixture.Dialogs().Queue(QString::fromStdString(temp.File("A")));
    step.Click("Button1");
    // With subfolders on, c.gif from A/sub joins after the top-level pictures.
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.JPG", "b.jpg", "c.gif"}));
    QCOMPARE(box->itemText(0).toStdString(), temp.File("A"));
    QCOMPARE(step.Count(), QStringLiteral("3"));

    // Picking from the drop-down moves the entry to the top and opens it.
    box->addItem(QString::fromStdString(temp.File("B")));
    emit box->activated(1);
    QCOMPARE(box->itemText(0).toStdString(), temp.File("B"));
    QCOMPARE(step.Names(), (std::vector<std::string>{"x.jpg", "y.bmp"}));
    // Opens A again so the next part starts from A's three pictures.
    box->setEditText(QString::fromStdString(temp.File("A")));
    QTest::keyClick(box, Qt::Key_Return);  // the combo box holds the focus

    // Without clearing, the same folder again adds nothing.
    step.Find<QCheckBox>("ClearListBeforeAddCheckBox")->click();
    QTest::keyClick(box, Qt::Key_Return);  // the combo box holds the focus
    // Still three: reading A again adds nothing, since every picture is already listed.
    QCOMPARE(step.List().Count(), 3);
    QVERIFY(!step.fixture.Store().ReadBool(kOptionsKeyPath, "ClearImageListBeforeAutoFill", true));

    // Closing remembers the folder and its history.
    step.fixture.CloseWindow();
    QCOMPARE(step.fixture.Store().ReadString(kHistoryKeyPath, "ImageSourceFolder", ""), temp.File("A"));
    TStringList history;
    step.fixture.Store().ReadList(kHistoryKeyPath, "ImageSourceFolderList", history);
    // The stored history is exactly B then A; opening A again by Enter did not move it to the top.
    QCOMPARE(history, (TStringList{temp.File("B"), temp.File("A")}));
  }

  // 3000 files make reading slow enough for a queued call to run in the middle of it. The probe
  // checks that the page is busy and disabled, that AddAll and OpenSourceFolder issued then are
  // turned away, and that the list is still partial.
  void ABigFolderKeepsTheWindowAliveButTakesNoCommand() {
    test::TempDir temp;
    temp.Write("small/one.jpg", "");
    for (int i = 0; i < 3000; ++i) temp.Write("big/p" + std::to_string(10000 + i) + ".jpg", "");
    TStep1 step(temp.File("small"));
    bool ranDuringWork = false;
    bool disabledMeanwhile = false;
    int listedMeanwhile = -1;
    // Posted now, delivered at the work's first chance to let events run.
    QObject probe;
    QMetaObject::invokeMethod(&probe, [&] {
      // Returns without recording if the work has already ended, which leaves ranDuringWork false
      // and fails the test.
      if (!step.page->Busy()) return;
      ranDuringWork = true;
      disabledMeanwhile = !step.page->isEnabled();
      // A second command while the folder is read is turned away.
      step.page->AddAll();
      step.page->OpenSourceFolder();
      listedMeanwhile = step.List().Count();
    }, Qt::QueuedConnection);
    QComboBox* box = step.Find<QComboBox>("SourceFolderNameEdit");
    box->setEditText(QString::fromStdString(temp.File("big")));
    QTest::keyClick(box, Qt::Key_Return);  // the combo box holds the focus
    QVERIFY(ranDuringWork);
    QVERIFY(disabledMeanwhile);
    // Fewer than 3000 at that moment shows the list was still filling when the probe ran.
    QVERIFY(listedMeanwhile < 3000);
    // Exactly 3000 at the end: the commands turned away added no duplicates.
    QCOMPARE(step.List().Count(), 3000);
    QCOMPARE(step.Count(), QStringLiteral("3000"));
    QVERIFY(step.page->isEnabled());
  }

  // With auto-fill on, both pictures are listed already; Add all adds only files not yet listed,
  // so the count stays 2, while Add selected adds a.jpg a second time.
  void AddAllSkipsListedPicturesWhileAddSelectedDoesNot() {
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.gif"}) temp.Write(name, "");
    TStep1 step(temp.Path().string());
    QCOMPARE(step.List().Count(), 2);
    step.Click("AddAllToImgListButton");
    QCOMPARE(step.List().Count(), 2);
    step.files->SetCurrentRow(0);
    step.Click("AddToImgListButton");
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "b.gif", "a.jpg"}));
    QCOMPARE(step.Count(), QStringLiteral("3"));

    // Rows 0 and 2 are both a.jpg; removing them leaves b.gif, which becomes current at row 0.
    step.SelectImageRows({0, 2});
    step.Click("RemoveFromImgListButton");
    QCOMPARE(step.Names(), (std::vector<std::string>{"b.gif"}));
    QCOMPARE(step.images->currentIndex().row(), 0);
    step.Click("RemoveAllFromImgListButton");
    QCOMPARE(step.List().Count(), 0);
    QCOMPARE(step.Count(), QStringLiteral("0"));
  }

  void BlockMovesUpThenToTheEnd() {
    test::TempDir temp;
    // Width 2 with '0' fill gives 01.jpg to 10.jpg, so name order matches number order.
    for (int i = 1; i <= 10; ++i) temp.Write(QStringLiteral("%1.jpg").arg(i, 2, 10, QLatin1Char('0')).toStdString(), "");
    TStep1 step(temp.Path().string());
    // Rows 1 and 4 (02 and 05) move as one block: they are gathered and placed just above the
    // first selected row, giving 02, 05, 01, 03, ...
    step.SelectImageRows({1, 4});
    step.Click("MoveUpButton1");
    QCOMPARE(step.Names(), (std::vector<std::string>{"02.jpg", "05.jpg", "01.jpg", "03.jpg", "04.jpg",
                                                      "06.jpg", "07.jpg", "08.jpg", "09.jpg", "10.jpg"}));
    step.images->setFocus();
    // Ctrl+End moves the selected block to the end; both rows stay selected, now rows 8 and 9.
    QTest::keyClick(step.images, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(step.Names(), (std::vector<std::string>{"01.jpg", "03.jpg", "04.jpg", "06.jpg", "07.jpg",
                                                      "08.jpg", "09.jpg", "10.jpg", "02.jpg", "05.jpg"}));
    QCOMPARE(step.images->selectionModel()->selectedIndexes().size(), 2);
    QVERIFY(step.images->selectionModel()->isSelected(step.images->model()->index(8, 0)));
    // Ctrl+Up moves the block up one row, so 02.jpg goes from row 8 to row 7.
    QTest::keyClick(step.images, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(step.List().LineText(7), std::string("02.jpg"));

    // Ctrl+Alt+N tells the current line's index.
    QTest::keyClick(step.images, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
    // "7" is the current line's 0-based index after that move.
    QCOMPARE(step.fixture.Dialogs().Asked().back().text, QStringLiteral("7"));
  }

  // With auto-fill off the list starts empty, and a separator can still be inserted; the picture
  // count stays 0 because separators are not counted.
  void ManualSeparatorWithoutACurrentLine() {
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) temp.Write(name, "");
    TStep1 step(temp.Path().string(), false);
    step.Click("InsertPageSeparatorButton");
    QVERIFY(step.List().IsSeparator(0));
    QCOMPARE(step.Count(), QStringLiteral("0"));
    step.Click("RemoveAllFromImgListButton");

    step.Click("AddAllToImgListButton");
    QCOMPARE(step.List().Count(), 3);
    // After Add all there is no current line; the separator then lands at row 1 and becomes
    // current.
    QVERIFY(!step.images->currentIndex().isValid());
    step.Click("InsertPageSeparatorButton");
    QVERIFY(step.List().IsSeparator(1));
    QCOMPARE(step.images->currentIndex().row(), 1);
    // After a current line, not before it.
    step.Click("InsertPageSeparatorButton");
    QVERIFY(step.List().IsSeparator(2));
    QCOMPARE(step.List().Count(), 5);
  }

  // broken.jpg sorts before wide.jpg, so they are rows 0 and 1 of the file box.
  void PreviewFollowsTheFileListAndTheBox() {
    test::TempDir temp;
    // Decoded at the preview's size, it still tells its own.
    temp.Write("wide.jpg", Jpeg(2400, 1800));
    temp.Write("broken.jpg", "not a picture");
    TStep1 step(temp.Path().string(), false);
    QCOMPARE(step.List().Count(), 0);
    QLabel* sizes = step.Find<QLabel>("ImageSizesLabel");

    step.files->setFocus();
    step.files->SetCurrentRow(1);  // wide.jpg
    // The label shows the file's full 2400 x 1800, not the size it was decoded at for the preview.
    QTRY_COMPARE(sizes->text(), QStringLiteral("2400 x 1800"));
    QCOMPARE(step.page->ShownPath(), temp.File("wide.jpg"));

    step.files->SetCurrentRow(0);  // broken.jpg
    // A file that cannot be decoded leaves the size label empty; waiting for PreviewPending to
    // clear keeps the label from being read too early.
    QTRY_VERIFY(!step.page->PreviewPending());
    QCOMPARE(sizes->text(), QString());

    QCheckBox* preview = step.Find<QCheckBox>("PreviewCheckBox");
    // Turning the preview off is stored at once, and a file chosen afterwards gets a blank white
    // picture and no size.
    preview->click();
    QVERIFY(!step.fixture.Store().ReadBool(kOptionsKeyPath, "ImagePreview", true));
    step.files->SetCurrentRow(1);
    QTRY_VERIFY(!step.page->PreviewPending());
    QCOMPARE(sizes->text(), QString());
    const QImage blank = step.Find<QLabel>("Image1")->pixmap().toImage();
    QCOMPARE(blank.pixelColor(blank.width() / 2, blank.height() / 2), QColor(Qt::white));

    // Switched on again, the picture that was skipped shows.
    preview->click();
    QTRY_COMPARE(sizes->text(), QStringLiteral("2400 x 1800"));

    // While the next picture loads, the size of the last one is gone.
    temp.Write("tall.jpg", Jpeg(30, 90));
    step.files->Update();
    step.files->SetCurrentRow(1);  // tall.jpg
    QTRY_COMPARE(step.page->ShownPath(), temp.File("tall.jpg"));
    // Checked after the path has switched but before the new size is waited for: the old size must
    // already be gone.
    QVERIFY(sizes->text() != QStringLiteral("2400 x 1800"));
    QTRY_COMPARE(sizes->text(), QStringLiteral("30 x 90"));
  }

  // `zelvora FOLDER` and `zelvora FILES...` ("Open with" from a file
  // manager) start with those pictures instead of the remembered folder.
  void StartsWithTheFolderOrPicturesItWasGiven() {
    // The first run passes a folder, the second three files of which gone.jpg does not exist. The
    // remembered "old" folder lets the test tell that the given paths were used instead.
    test::TempDir temp;
    for (const char* name : {"old/x.jpg", "trip/a.jpg", "trip/b.jpg", "trip/sub/c.jpg"}) temp.Write(name, "");
    for (bool files : {false, true}) {
      test::TWizardFixture fixture;
      fixture.Store().WriteString(kHistoryKeyPath, "ImageSourceFolder", temp.File("old"));
      fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", false);
      TMainForm& window = fixture.Window();
      if (files)
        window.StartWith({temp.File("trip/b.jpg"), temp.File("trip/sub/c.jpg"), temp.File("gone.jpg")});
      else
        window.StartWith({temp.File("trip")});
      auto* page = static_cast<TStep1Page*>(window.Page(1));
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      // The folder gives a.jpg and b.jpg but not sub/c.jpg; the files give b.jpg and sub/c.jpg
      // with gone.jpg dropped. Both cases list two.
      const int expected = 2;  // a named folder without its subfolders, as the box is set
      QTRY_COMPARE(window.List().Count(), expected);
      QTRY_VERIFY(!page->Busy());
      // The source box shows trip in both cases; with files, that is the first file's folder.
      QCOMPARE(window.List().Items(0)->FileName, temp.File(files ? "trip/b.jpg" : "trip/a.jpg"));
      QCOMPARE(page->findChild<QComboBox*>("SourceFolderNameEdit")->currentText().toStdString(),
               temp.File("trip"));
    }
  }

  // "Include subfolders" reads the folder again at once and is remembered;
  // Delete removes the selected pictures as Remove does.
  void SubfoldersRescanAtOnceAndDeleteRemoves() {
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg"}) temp.Write(name, "");
    {
      TStep1 step(temp.Path().string());
      QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
      // A real mouse click at a point inside the box, rather than setChecked, so the same signals
      // run as for the user.
      QTest::mouseClick(step.Find<QCheckBox>("InclSubfoldersCheckBox"), Qt::LeftButton, {},
                        QPoint(6, 6));
      // QTRY_ waits because the rescan may end after the click returns.
      QTRY_COMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));

      step.SelectImageRows({0, 2});
      QTest::keyClick(step.images, Qt::Key_Delete);
      QCOMPARE(step.Names(), (std::vector<std::string>{"b.jpg"}));
      QCOMPARE(step.Count(), QStringLiteral("1"));
      step.fixture.CloseWindow();
      // Window() after the close builds a new window, whose subfolder box comes back checked from
      // the store.
      QVERIFY(step.fixture.Window().findChild<QCheckBox*>("InclSubfoldersCheckBox")->isChecked());
    }
  }

  // Comments typed in the list stay with their pictures when the folder is
  // read again. A new list that would drop some asks first; No (and Enter)
  // keep the list as it is.
  void TypedCommentsSurviveARescanOrAreAskedAbout() {
    test::TempDir temp;
    for (const char* name : {"A/a.jpg", "A/b.jpg", "B/x.jpg"}) temp.Write(name, "");
    TStep1 step(temp.File("A"));
    test::TScriptedDialogs& dialogs = step.fixture.Dialogs();
    dialogs.ClearAsked();  // the note of a first start
    step.List().Items(1)->Comment = "our beach";
    QComboBox* box = step.Find<QComboBox>("SourceFolderNameEdit");
    // Enter rereads A; b.jpg is still there, so its comment stays and nothing is asked.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
    QCOMPARE(step.List().Items(1)->Comment, std::string("our beach"));
    QVERIFY(dialogs.Asked().empty());

    box->setEditText(QString::fromStdString(temp.File("B")));
    // Both No and a bare Enter leave the list and comment as they were, so the question's default
    // button must keep the list.
    for (const test::TScriptedDialogs::TAnswer& keep :
         {test::TScriptedDialogs::TAnswer(QMessageBox::No), test::TScriptedDialogs::TAnswer(test::TPressEnter{})}) {
      dialogs.Queue(keep);
      QTest::keyClick(box, Qt::Key_Return);
      QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
      QCOMPARE(step.List().Items(1)->Comment, std::string("our beach"));
    }
    // The question counts the one comment that would be lost; Yes then replaces the list with B's
    // picture.
    QCOMPARE(dialogs.Asked().back().text,
             QStringLiteral("Comments you typed for pictures that the new list leaves out: 1\r\n\r\n"
                            "Replace the list and drop these comments?"));
    dialogs.Queue(QMessageBox::Yes);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(step.Names(), (std::vector<std::string>{"x.jpg"}));
  }

  // The status line names the picture the keys move to, as it names the one under the mouse.
  void StatusLineFollowsTheKeys() {
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.jpg"}) temp.Write(name, "");
    // Down moves the current line from a.jpg to b.jpg, and the status line shows b.jpg's full
    // path.
    TStep1 step(temp.Path().string());
    step.SelectImageRows({0});
    QTest::keyClick(step.images, Qt::Key_Down);
    QCOMPARE(step.Find<QLabel>("StatusLabel1")->text().toStdString(), temp.File("b.jpg"));
  }

  void SeparatorCommentsStayAndApplySetsSeveral() {
    test::TempDir temp;
    for (const char* name : {"a.jpg", "b.jpg"}) temp.Write(name, "");
    TStep1 step(temp.Path().string());
    step.SelectImageRows({1});
    // b.jpg is current, so the separator goes after it at row 2.
    step.Click("InsertPageSeparatorButton");  // a.jpg, b.jpg, separator
    QPlainTextEdit* editor = step.Find<QPlainTextEdit>("CommentRE");

    step.SelectImageRows({2});
    editor->setFocus();
    // A separator's text cannot be changed by typing: the editor is not read-only, yet the typed
    // "x" is dropped and the comment stays.
    QCOMPARE(editor->toPlainText(), QStringLiteral("The page separator"));
    QVERIFY(!editor->isReadOnly());
    QTest::keyClicks(editor, "x");
    QCOMPARE(editor->toPlainText(), QStringLiteral("The page separator"));
    QCOMPARE(step.List().Items(2)->Comment, std::string("The page separator"));

    step.SelectImageRows({0});
    editor->setFocus();
    QTest::keyClicks(editor, "Hi");
    // Typed text is stored with a CR LF added ("Hi" becomes "Hi\r\n"); with one line selected the
    // Apply button is hidden and edits go straight to the item.
    QCOMPARE(step.List().Items(0)->Comment, std::string("Hi\r\n"));
    QVERIFY(!step.Find<QPushButton>("ApplyCommentButton")->isVisible());

    step.SelectImageRows({0, 1, 2});
    QVERIFY(step.Find<QPushButton>("ApplyCommentButton")->isVisible());
    // With several lines selected the editor shows the current line's text, row 0's "Hi", without
    // the stored CR LF.
    QCOMPARE(editor->toPlainText(), QStringLiteral("Hi"));
    editor->setFocus();
    QCoreApplication::processEvents();  // the focus has arrived before the user types
    editor->setPlainText(QStringLiteral("Shared\nby two"));
    // The press takes the focus from the editor before the release applies.
    QPushButton* apply = step.Find<QPushButton>("ApplyCommentButton");
    apply->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(apply->isEnabled());
    apply->click();
    // Applying turns "\n" into "\r\n" and adds a final CR LF, for both pictures; the separator in
    // the selection keeps its own text.
    QCOMPARE(step.List().Items(1)->Comment, std::string("Shared\r\nby two\r\n"));
    QCOMPARE(step.List().Items(0)->Comment, std::string("Shared\r\nby two\r\n"));
    QCOMPARE(step.List().Items(2)->Comment, std::string("The page separator"));

    // The line under the mouse: a separator's comment, a picture's path.
    QWidget* viewport = step.images->viewport();
    // Hovering row 2 shows the separator's comment; hovering row 0 shows a.jpg's full path.
    QTest::mouseMove(viewport, step.images->visualRect(step.images->model()->index(2, 0)).center());
    QCOMPARE(step.Find<QLabel>("StatusLabel1")->text(), QStringLiteral("The page separator"));
    QTest::mouseMove(viewport, step.images->visualRect(step.images->model()->index(0, 0)).center());
    QCOMPARE(step.Find<QLabel>("StatusLabel1")->text().toStdString(), temp.File("a.jpg"));
  }

  // The ".igl" filter appends ".igl" unless the name already ends so, ignoring case: list.IGL is
  // kept, list.dat becomes list.dat.igl.
  void SaveAppendsTheFilterExtensionAndAsksBeforeOverwriting() {
    test::TempDir temp;
    temp.Write("pics/a.jpg", "");
    TStep1 step(temp.File("pics"));
    test::TScriptedDialogs& dialogs = step.fixture.Dialogs();

    dialogs.Queue(QString::fromStdString(temp.File("list.IGL")));
    step.Trigger("SaveListItem");
    QVERIFY(std::filesystem::exists(temp.Path() / "list.IGL"));
    QVERIFY(!std::filesystem::exists(temp.Path() / "list.IGL.igl"));

    dialogs.Queue(QString::fromStdString(temp.File("list.dat")));
    step.Trigger("SaveListItem");
    QVERIFY(std::filesystem::exists(temp.Path() / "list.dat.igl"));

    temp.Write("raw.txt", "old");
    // Filter 1 is the raw form and appends ".txt", so "raw" names the existing raw.txt and the
    // overwrite question comes.
    dialogs.SelectedFilter = 1;
    dialogs.ClearAsked();
    // No, and Enter as well, keep the file.
    for (const test::TScriptedDialogs::TAnswer& keep :
         {test::TScriptedDialogs::TAnswer(QMessageBox::No), test::TScriptedDialogs::TAnswer(test::TPressEnter{})}) {
      dialogs.Queue(QString::fromStdString(temp.File("raw")));
      dialogs.Queue(keep);
      step.Trigger("SaveListItem");
      QCOMPARE(dialogs.Asked().back().caption, QStringLiteral("Overwrite confirmation"));
      QVERIFY(dialogs.Asked().back().text.contains(QString::fromStdString(temp.File("raw.txt"))));
      QCOMPARE(test::ReadFileBytes(temp.File("raw.txt")), std::string("old"));
    }
    dialogs.Queue(QString::fromStdString(temp.File("raw")));
    dialogs.Queue(QMessageBox::Yes);
    step.Trigger("SaveListItem");
    // The raw form holds one full path per line, ended by CR LF.
    QCOMPARE(test::ReadFileBytes(temp.File("raw.txt")), temp.File("pics/a.jpg") + "\r\n");

    // A save that fails says so, with the path.
    temp.Write("blocker", "a file, not a folder");
    dialogs.SelectedFilter = 0;
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("blocker/list.igl")));
    step.Trigger("SaveListItem");
    QCOMPARE(dialogs.Asked().size(), std::size_t{2});
    QVERIFY(dialogs.Asked().back().text.contains(QString::fromStdString(temp.File("blocker/list.igl"))));
  }

  void LoadKeepsTheListUntilAFileIsRead() {
    test::TempDir temp;
    for (const char* name : {"pics/a.jpg", "pics/b.jpg"}) temp.Write(name, "");
    TStep1 step(temp.File("pics"));
    step.List().Items(0)->Comment = "kept\r\n";
    test::TScriptedDialogs& dialogs = step.fixture.Dialogs();
    QVERIFY(step.Find<QCheckBox>("ClearListBeforeAddCheckBox")->isChecked());

    // A cancelled dialog changes nothing, even with "clear before add" on.
    dialogs.Queue(QString());  // cancelled
    step.Trigger("LoadListItem");
    QCOMPARE(step.List().Count(), 2);
    QCOMPARE(step.List().Items(0)->Comment, std::string("kept\r\n"));

    // The list form: header lines, a blank line, then one line per entry with three quoted fields
    // (path, comment, and an empty third). gone.jpg is missing, so it is left out and counted in
    // the message.
    const std::string body = "Version=3\r\nContent=The image gallery list\r\nGenerator=x\r\n\r\n\"" +
                              temp.File("pics/b.jpg") + "\" \"loaded\" \"\"\r\n\"" +
                              temp.File("pics/gone.jpg") + "\" \"\" \"\"\r\n";
    temp.Write("list.igl", body);
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("list.igl")));
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), (std::vector<std::string>{"b.jpg"}));
    QCOMPARE(step.List().Items(0)->Comment, std::string("loaded"));
    QCOMPARE(step.Count(), QStringLiteral("1"));
    QCOMPARE(dialogs.Asked().back().text, QStringLiteral("\r\n  1 files was not found.  "));

    // The raw form follows the chosen filter, whatever the file's name.
    temp.Write("paths.igl", temp.File("pics/a.jpg") + "\r\n\r\n");
    dialogs.SelectedFilter = 1;
    dialogs.Queue(QString::fromStdString(temp.File("paths.igl")));
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "------ new page ------"}));

    // A raw list chosen with the ".igl" filter cannot be read that way: the
    // user's entries and comments stay, and the box says why.
    step.List().Items(0)->Comment = "mine\r\n";
    temp.Write("raw.txt", temp.File("pics/b.jpg") + "\r\n");
    dialogs.SelectedFilter = 0;
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("raw.txt")));
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "------ new page ------"}));
    QCOMPARE(step.List().Items(0)->Comment, std::string("mine\r\n"));
    QCOMPARE(dialogs.Asked().back().text,
             QStringLiteral("Unknown file format\r\n") + QString::fromStdString(temp.File("raw.txt")));
    QCOMPARE(dialogs.Asked().back().caption, QStringLiteral(" Zelvora!"));
  }

  // A damaged list file never empties the shown list unasked.
  void ADamagedListIsRefusedOrLoadedOnlyWhenTheUserSaysSo() {
    test::TempDir temp;
    for (const char* name : {"pics/a.jpg", "pics/b.jpg", "pics/c.jpg"}) temp.Write(name, "");
    TStep1 step(temp.File("pics"));
    test::TScriptedDialogs& dialogs = step.fixture.Dialogs();
    const std::vector<std::string> shown{"a.jpg", "b.jpg", "c.jpg"};
    QCOMPARE(step.Names(), shown);
    const std::string header = "Version=3\r\nContent=The image gallery list\r\nGenerator=x\r\n\r\n";

    // A header and a garbage body: nothing to read, refused with its name.
    temp.Write("garbage.igl", header + std::string("\0\xFF\xFE", 3) + "text, text\r\nmore text\r\n");
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("garbage.igl")));
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), shown);
    QVERIFY(dialogs.Asked().back().text.startsWith(QStringLiteral("Unknown file format")));
    QVERIFY(dialogs.Asked().back().text.contains(QString::fromStdString(temp.File("garbage.igl"))));

    // Cut in the middle of its second entry: asked first; No keeps the list.
    const std::string entry = "\"" + temp.File("pics/b.jpg") + "\" \"\" \"\"\r\n";
    // The second entry stops in the middle of its path, with no closing quote or line end.
    temp.Write("cut.igl", header + entry + "\"" + temp.File("pics/c.j"));
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("cut.igl")));
    dialogs.Queue(QMessageBox::No);
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), shown);
    QCOMPARE(dialogs.Asked().size(), std::size_t{2});
    // Two entries are asked: the file dialog and the question; with No the list stays as shown.
    QVERIFY(dialogs.Asked().back().text.contains(QStringLiteral("1 lines of the list could not be read.")));

    // Yes loads what could be read and says what could not.
    dialogs.ClearAsked();
    dialogs.Queue(QString::fromStdString(temp.File("cut.igl")));
    dialogs.Queue(QMessageBox::Yes);
    step.Trigger("LoadListItem");
    QCOMPARE(step.Names(), (std::vector<std::string>{"b.jpg"}));
    // After Yes only b.jpg is loaded, and the message counts the one unreadable line.
    QCOMPARE(dialogs.Asked().back().text, QStringLiteral("\r\n  1 lines of the list could not be read.  "));
  }

  void AScanLeavesGalleriesAndTheOutputFolderOut() {
    // Photos with a gallery made inside them, one more gallery deeper down,
    // and the output folder chosen in step 4 (not yet written).
    test::TempDir temp;
    for (const char* name : {"photos/a.jpg", "photos/trip/b.jpg", "photos/web/index.jpg",
                             "photos/web/thumbnails/a_thumb.jpg", "photos/web/images/a.jpg",
                             "photos/trip/old/images/b.jpg", "photos/next/x.jpg"})
      temp.Write(name, "");
    // Both folders get the two files that make a folder a gallery; web also holds thumbnails/ and
    // images/.
    for (const char* gallery : {"photos/web/", "photos/trip/old/"}) {
      temp.Write(std::string(gallery) + "GalleryOptions.gof", "");
      temp.Write(std::string(gallery) + "ImageIndex.igl", "");
    }
    TStep1 step(temp.File("photos"), false);
    // The output folder is set only in the option set, with a trailing "/", and must still be
    // skipped.
    step.window->Options().OutputFolder = temp.File("photos/next") + "/";
    step.Find<QCheckBox>("AutoFillCheckBox")->setChecked(true);
    step.Find<QCheckBox>("InclSubfoldersCheckBox")->setChecked(true);
    const std::vector<std::string> photos = {"a.jpg", "b.jpg"};
    QTest::keyClick(step.Find<QComboBox>("SourceFolderNameEdit"), Qt::Key_Return);
    // Only a.jpg and trip/b.jpg: web, trip/old and next are all left out.
    QCOMPARE(step.Names(), photos);

    // A dropped folder follows the same rule.
    step.page->RemoveAll();
    step.page->AddDroppedPaths({QString::fromStdString(temp.File("photos"))}, 0);
    QCOMPARE(step.Names(), photos);

    // Opened itself, a gallery's own pictures count, its thumbnails and copies
    // do not. The status line, which spoke of the old list, is cleared.
    QLabel* status = step.Find<QLabel>("StatusLabel1");
    status->setText(QStringLiteral("a line of the old list"));
    QComboBox* box = step.Find<QComboBox>("SourceFolderNameEdit");
    box->setEditText(QString::fromStdString(temp.File("photos/web")));
    QTest::keyClick(box, Qt::Key_Return);
    // Opened directly, web's own index.jpg counts while its thumbnails/ and images/ pictures do
    // not.
    QCOMPARE(step.Names(), (std::vector<std::string>{"index.jpg"}));
    QCOMPARE(status->text(), QString());
    status->setText(QStringLiteral("index.jpg"));
    // Inserting a separator clears the status line too.
    step.List().InsertSeparator(0);
    QCOMPARE(status->text(), QString());
    step.fixture.SaveScreenshot(QStringLiteral("step1-gallery-left-out"));
  }

  void ImportFillsTheListAndTheOptions() {
    test::TempDir temp;
    temp.Write("pics/a.jpg", "");
    temp.Write("pics/b.jpg", "");
    TStep1 step(temp.File("pics"));
    TGallerySet made;
    made.Thumb_MaxWidth = 321;
    QVERIFY(made.SaveToFile(temp.File("gallery/GalleryOptions.gof")));
    // The list file has no Generator line and is still read.
    temp.Write("gallery/ImageIndex.igl", "Version=3\r\nContent=The image gallery list\r\n\r\n\"" +
                                             temp.File("pics/b.jpg") + "\" \"from the gallery\" \"\"\r\n"
                                             "\"------ new page ------\" \"The page separator\" \"\"\r\n");
    step.fixture.Dialogs().Queue(QString::fromStdString(temp.File("gallery")));
    step.Trigger("ImportGalleryItem");
    QCOMPARE(step.window->Options().Thumb_MaxWidth, 321);
    QCOMPARE(step.Names(), (std::vector<std::string>{"b.jpg", "------ new page ------"}));
    QCOMPARE(step.List().Items(0)->Comment, std::string("from the gallery"));
    // The count is 1 because the separator is not counted.
    QCOMPARE(step.Count(), QStringLiteral("1"));

    // A folder with options only keeps the list.
    temp.Write("options-only/GalleryOptions.gof", "");
    QVERIFY(made.SaveToFile(temp.File("options-only/GalleryOptions.gof")));
    step.fixture.Dialogs().Queue(QString::fromStdString(temp.File("options-only")));
    step.Trigger("ImportGalleryItem");
    QCOMPARE(step.List().Count(), 2);
  }

  void MenuCommandsAndDropsKeepTheViewInStep() {
    test::TempDir temp;
    for (const char* name : {"pics/c.jpg", "pics/a.jpg", "other/x.gif", "other/sub/y.jpg", "z.bmp"}) {
      temp.Write(name, "");
    }
    TStep1 step(temp.File("pics"));
    step.Trigger("ReverseItem");
    // The sorted list a, c is reversed to c, a.
    QCOMPARE(step.Names(), (std::vector<std::string>{"c.jpg", "a.jpg"}));

    // A folder and a file dropped onto the second line go in front of it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp.File("other"))),
                  QUrl::fromLocalFile(QString::fromStdString(temp.File("z.bmp")))});
    // Row 1, column 0: the drop goes in front of a.jpg. The dropped folder brings its subfolder's
    // y.jpg as well as x.gif.
    QVERIFY(step.images->model()->canDropMimeData(&data, Qt::CopyAction, 1, 0, {}));
    step.images->model()->dropMimeData(&data, Qt::CopyAction, 1, 0, {});
    QCOMPARE(step.Names(), (std::vector<std::string>{"c.jpg", "y.jpg", "x.gif", "z.bmp", "a.jpg"}));
    QCOMPARE(step.Count(), QStringLiteral("5"));

    step.Trigger("SplitByFoldersItem");
    // Nine lines: the five pictures plus four separators.
    QCOMPARE(step.List().Count(), 9);  // four folders
    step.Trigger("RemoveSeparatorsItem");
    step.Trigger("SortByNameItem");
    QCOMPARE(step.Names(), (std::vector<std::string>{"a.jpg", "c.jpg", "x.gif", "y.jpg", "z.bmp"}));
    step.Trigger("SortByTypeItem");
    // Sorting by type puts the bmp first.
    QCOMPARE(step.List().LineText(0), std::string("z.bmp"));
  }

  void LeavingNeedsAFolderAndAnEntry() {
    test::TempDir temp;
    temp.Write("pics/a.jpg", "");
    TStep1 step(temp.File("pics"), false);
    test::TScriptedDialogs& dialogs = step.fixture.Dialogs();
    // With an empty list, moving on is refused and the message asks for images.
    QVERIFY(!step.window->GoToStep(2, true));
    QCOMPARE(dialogs.Asked().back().text, QStringLiteral("Please, select images for the gallery."));
    QCOMPARE(dialogs.Asked().back().caption, QStringLiteral(" Zelvora!"));  // the one application title

    step.Click("InsertPageSeparatorButton");
    step.Find<QComboBox>("SourceFolderNameEdit")->setEditText(QString::fromStdString(temp.File("gone")));
    // With the list no longer empty, the missing folder is what is reported.
    QVERIFY(!step.window->GoToStep(2, true));
    QCOMPARE(dialogs.Asked().back().text, QStringLiteral("Please, select the right source directory."));

    step.Find<QComboBox>("SourceFolderNameEdit")->setEditText(QString::fromStdString(temp.File("pics")));
    step.Find<QCheckBox>("InclSubfoldersCheckBox")->setChecked(false);
    // Auto-fill starts off here; turning it on enables the subfolder box, which is then checked,
    // and moving on copies the folder and the subfolder choice into the option set.
    step.Find<QCheckBox>("AutoFillCheckBox")->click();  // on: subfolders can be chosen
    step.Find<QCheckBox>("InclSubfoldersCheckBox")->setChecked(true);
    QVERIFY(step.window->GoToStep(2, true));
    QCOMPARE(step.window->Options().SourceFolder, temp.File("pics"));
    QVERIFY(step.window->Options().IncludeSubfolders);
  }

  void StartsFromTheStoredChoices() {
    test::TempDir temp;
    temp.Write("pics/a.jpg", "");
    test::TWizardFixture fixture;
    fixture.Store().WriteString(kHistoryKeyPath, "ImageSourceFolder", temp.File("pics/gone/deeper"));
    fixture.Store().WriteBool(kOptionsKeyPath, "AutoFillImageList", false);
    fixture.Store().WriteBool(kOptionsKeyPath, "ImagePreview", false);
    fixture.Store().WriteList(kHistoryKeyPath, "ImageSourceFolderList", {"/one", "/two"});
    TMainForm& window = fixture.Window();
    auto* page = static_cast<TStep1Page*>(window.Page(1));
    auto* box = page->findChild<QComboBox*>("SourceFolderNameEdit");
    // The stored folder pics/gone/deeper does not exist, and the box shows pics, its nearest
    // existing parent; the count is the two stored history entries.
    QCOMPARE(box->currentText().toStdString(), temp.File("pics"));
    QCOMPARE(box->count(), 2);
    QVERIFY(!page->findChild<QCheckBox*>("PreviewCheckBox")->isChecked());
    // With auto-fill off, the subfolder and clear-before-add boxes are disabled.
    QVERIFY(!page->findChild<QCheckBox*>("InclSubfoldersCheckBox")->isEnabled());
    QVERIFY(!page->findChild<QCheckBox*>("ClearListBeforeAddCheckBox")->isEnabled());
    // Buttons that show a sign are named by their hints, in any language.
    auto* moveUp = page->findChild<QPushButton*>("MoveUpButton1");
    QCOMPARE(moveUp->accessibleName(), QStringLiteral("Move up"));
    // A new tooltip renames the button after its first line, dropping the shortcut part.
    moveUp->setToolTip(QStringLiteral("Nach oben\n\n  Ctrl+Up"));
    QCOMPARE(moveUp->accessibleName(), QStringLiteral("Nach oben"));

    window.show();
    auto* files = page->findChild<TUsefulFileBox*>("ImageFilesListBox");
    // After show the file box lists a.jpg, but with auto-fill off the list itself stays empty.
    QTRY_COMPARE(files->Count(), 1);
    QCOMPARE(window.List().Count(), 0);  // listed, not added
  }

  void ScreenshotOfAFolderWithPictures() {
    test::TempDir temp;
    temp.Write("photos/harbour.jpg", test::MakeJpeg(test::MakePhotoLikePicture(640, 480, 3)));
    temp.Write("photos/tower.jpg", test::MakeJpeg(test::MakePhotoLikePicture(480, 640, 7)));
    temp.Write("photos/tiles.bmp", test::MakeBmp(test::MakeTestPattern(200, 150)));
    TStep1 step(temp.File("photos"));
    // Names sort as harbour, tiles, tower; the separator goes after harbour.jpg, which is then
    // selected again so its 640 x 480 preview is shown in the screenshot.
    step.SelectImageRows({0});
    step.Click("InsertPageSeparatorButton");
    step.SelectImageRows({0});
    QTRY_COMPARE(step.Find<QLabel>("ImageSizesLabel")->text(), QStringLiteral("640 x 480"));
    step.fixture.SaveScreenshot(QStringLiteral("step1"));
  }
};

QTEST_MAIN(Step1PageTest)
#include "Step1Page_uitest.moc"
