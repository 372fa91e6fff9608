/*
 * Runs wizard step 1, where the user picks a source folder, builds the picture list from the
 * folder's files and types comments. The constructor makes the list model, the album panel and the
 * TPicturePreview, then wires every control to its handler. eventFilter routes focus, keys, mouse
 * moves and the window's close into the same handlers. activeList_ records whether the picture
 * list or the file box was focused last, and UpdatePreview and UpdateCommentPanel read from that
 * list. Long work such as opening a folder, adding all or taking a drop runs between BeginWork and
 * EndWork, which mark the frame busy, and polls closeRequested_ while RunEventsNowAndThen lets the
 * window repaint.
 */
#include "app/steps/Step1Page.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QSignalBlocker>
#include <algorithm>
#include <set>
#include <utility>

#include "app/ApplicationTitle.h"
#include "app/BlockMove.h"
#include "app/Desktop.h"
#include "app/ComboItems.h"
#include "app/Dialogs.h"
#include "app/ImageListModel.h"
#include "app/ListFileDialogs.h"
#include "app/ListMenu.h"
#include "app/ListEdits.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/AlbumOptionsPanel.h"
#include "app/steps/BuddyNames.h"
#include "app/steps/CommentText.h"
#include "app/steps/ListRefill.h"
#include "app/steps/PicturePreview.h"
#include "controls/UsefulFileBox.h"
#include "gallery/AddFolderImages.h"
#include "gallery/GallerySet.h"
#include "gallery/ImageGalleryList.h"
#include "gallery/ImportGallery.h"
#include "gallery/MediaKind.h"
#include "settings/History.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "texts/InterfaceTexts.h"
#include "ui_Step1Page.h"
#include "util/FileUtils.h"
#include "util/PathUtils.h"
#include "util/Rounding.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {

// Adding all refreshes the count and lets events run at every 50th file.
constexpr int kCountEvery = 50;
// Where "Include subfolders" is remembered. (The store's older key for it is
// removed at every start and so cannot serve.)
constexpr std::string_view kIncludeSubfoldersSetting = "IncludeSubfoldersInAutoFill";
// The longest stretch a long piece of work runs without letting the
// window repaint and take a close request.
constexpr qint64 kEventsEveryMs = 25;

// Only the first line of a tooltip, trimmed, serves as a button's accessible name.
QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0).trimmed(); }

}  // namespace

TStep1Page::TStep1Page(TWizardContext& context, QWidget* parent)
    : TStepPage(context, parent), ui_(std::make_unique<Ui::Step1Page>()) {
  ui_->setupUi(this);
  model_ = new TImageListModel(context_.list, this);
  albumPanel_ = new TAlbumOptionsPanel(context_, this);
  // The album panel gets a callback for the source folder, so it reads the box's text at the
  // moment it needs it.
  albumPanel_->JoinStep1(ui_->AlbumRow, ui_->InclSubfoldersCheckBox, *model_,
                         [this] { return SourceFolderText(); });
  NameBuddiesAfterLabels(this);
  ui_->GalleryImageListBox->setModel(model_);
  ui_->GalleryImageListBox->viewport()->setMouseTracking(true);
  // The list's video flag and the file box's mask are set before the page is first shown.
  FollowVideoOption();

  preview_ = new TPicturePreview(ui_->Image1, ui_->ImageSizesLabel, ui_->PreviewCheckBox, this);

  const std::initializer_list<QAbstractButton*> signButtons = {
      ui_->AddToImgListButton,     ui_->AddAllToImgListButton, ui_->RemoveFromImgListButton,
      ui_->RemoveAllFromImgListButton, ui_->MoveUpButton1,     ui_->MoveDownButton1,
      ui_->InsertPageSeparatorButton, ui_->SpeedButton1};
  for (QAbstractButton* button : signButtons) {
    // Buttons that show only a sign are named by their hints, also after a
    // language file replaced a hint.
    button->setAccessibleName(FirstLine(button->toolTip()));
    // The event filter renames these buttons whenever their tooltip changes.
    button->installEventFilter(this);
  }
  // The comment editor starts read-only; UpdateCommentState unlocks it only while it has the focus
  // and lines are selected.
  ui_->CommentRE->setReadOnly(true);
  ui_->CommentRE->setContentsMargins(4, 2, 2, 0);  // the text inset

  BuildListMenu();
  ConnectControls();
  // Called once by hand because toggled fires only on a change, and the subfolder and clear boxes
  // must match the initial state.
  OnAutoFillToggled(ui_->AutoFillCheckBox->isChecked());
}

TStep1Page::~TStep1Page() {
  // The list outlives the page's model; it must not report to a dead one.
  context_.list.SetObserver(nullptr);
}

// ---- set-up ----

void TStep1Page::BuildListMenu() {
  listMenu_ = new TListMenu(this);
  connect(listMenu_, &TListMenu::SaveRequested, this, &TStep1Page::SaveListAs);
  connect(listMenu_, &TListMenu::LoadRequested, this, &TStep1Page::LoadListFrom);
  connect(listMenu_, &TListMenu::ImportRequested, this, &TStep1Page::ImportGalleryFolder);
  // Split, remove separators and reverse change the list in place and then refresh like the other
  // list commands.
  connect(listMenu_, &TListMenu::SplitByFoldersRequested, this, [this] {
    context_.list.SplitByFolders();
    AfterListCommand();
  });
  connect(listMenu_, &TListMenu::RemoveSeparatorsRequested, this, [this] {
    context_.list.RemoveSeparators();
    AfterListCommand();
  });
  connect(listMenu_, &TListMenu::SortRequested, this, &TStep1Page::SortCommand);
  connect(listMenu_, &TListMenu::ReverseRequested, this, [this] {
    context_.list.Reverse();
    AfterListCommand();
  });
}

void TStep1Page::ConnectControls() {
  Ui::Step1Page& ui = *ui_;
  connect(ui.Button1, &QPushButton::clicked, this, &TStep1Page::BrowseSourceFolder);
  KeepCurrentItemAtText(ui.SourceFolderNameEdit);
  connect(ui.SourceFolderNameEdit, qOverload<int>(&QComboBox::activated), this,
          &TStep1Page::OnSourcePicked);
  // Enter in the box opens the folder. The combo box keeps the focus and
  // hands keys to its line edit itself, so both are watched; taking the key
  // keeps the combo box from also "activating" a matching history entry.
  ui.SourceFolderNameEdit->installEventFilter(this);
  if (QLineEdit* edit = ui.SourceFolderNameEdit->lineEdit()) edit->installEventFilter(this);

  connect(ui.AutoFillCheckBox, &QCheckBox::toggled, this, &TStep1Page::OnAutoFillToggled);
  // Only the user's clicks are stored; toggled, which also fires on setChecked, just enables the
  // dependent boxes.
  connect(ui.AutoFillCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    context_.store.WriteBool(kOptionsKeyPath, "AutoFillImageList", on);
  });
  connect(ui.ClearListBeforeAddCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    context_.store.WriteBool(kOptionsKeyPath, "ClearImageListBeforeAutoFill", on);
  });
  // The folder is read again at once, with or without its subfolders.
  connect(ui.InclSubfoldersCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    context_.store.WriteBool(kOptionsKeyPath, kIncludeSubfoldersSetting, on);
    OpenSourceFolder();
  });
  connect(ui.PreviewCheckBox, &QCheckBox::clicked, this, &TStep1Page::OnPreviewClicked);

  connect(ui.AddToImgListButton, &QPushButton::clicked, this, &TStep1Page::AddSelected);
  connect(ui.AddAllToImgListButton, &QPushButton::clicked, this, &TStep1Page::AddAll);
  connect(ui.RemoveFromImgListButton, &QPushButton::clicked, this, &TStep1Page::RemoveSelected);
  connect(ui.RemoveAllFromImgListButton, &QPushButton::clicked, this, &TStep1Page::RemoveAll);
  connect(ui.MoveUpButton1, &QPushButton::clicked, this, [this] { MoveSelection(-1); });
  connect(ui.MoveDownButton1, &QPushButton::clicked, this, [this] { MoveSelection(+1); });
  connect(ui.InsertPageSeparatorButton, &QPushButton::clicked, this, &TStep1Page::InsertPageSeparator);
  connect(ui.SpeedButton1, &QToolButton::clicked, this, &TStep1Page::ShowListMenuBelowCaption);
  connect(ui.ApplyCommentButton, &QPushButton::clicked, this, &TStep1Page::ApplyComment);
  connect(ui.CommentRE, &QPlainTextEdit::textChanged, this, &TStep1Page::OnCommentTextChanged);

  QListView* images = ui.GalleryImageListBox;
  // The context menu opens at the click point, mapped from the viewport to the screen.
  connect(images, &QWidget::customContextMenuRequested, this, [this, images](const QPoint& at) {
    listMenu_->popup(images->viewport()->mapToGlobal(at));
  });
  connect(images, &QAbstractItemView::doubleClicked, this, &TStep1Page::OpenImageListEntry);
  // Selection and current-row changes go to the same handler, so key moves that change only the
  // current row also refresh the preview.
  connect(images->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TStep1Page::OnImageListSelectionChanged);
  connect(images->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TStep1Page::OnImageListSelectionChanged);
  // The view's key presses and focus pass through the filter, and its viewport is watched for the
  // mouse moves the status line follows.
  images->installEventFilter(this);
  images->viewport()->installEventFilter(this);
  connect(model_, &TImageListModel::FilesDropped, this,
          [this](const QStringList& paths, int row) { AddDroppedPaths(paths, row); });
  // The status line speaks of a line of the list as it was: any change of
  // the list clears it.
  QLabel* status = ui.StatusLabel1;
  connect(model_, &QAbstractItemModel::rowsInserted, status, &QLabel::clear);
  connect(model_, &QAbstractItemModel::rowsRemoved, status, &QLabel::clear);
  connect(model_, &QAbstractItemModel::rowsMoved, status, &QLabel::clear);
  connect(model_, &QAbstractItemModel::layoutChanged, status, &QLabel::clear);
  connect(model_, &QAbstractItemModel::modelReset, status, &QLabel::clear);

  TUsefulFileBox* files = ui.ImageFilesListBox;
  // Changes in the file box refresh the preview only while that box is the active list.
  connect(files, &TUsefulFileBox::Changed, this, [this] {
    if (activeList_ == TActiveList::Files) UpdatePreview();
  });
  connect(files, &QAbstractItemView::doubleClicked, this, &TStep1Page::OpenFileListEntry);
  files->installEventFilter(this);
  ui.CommentRE->installEventFilter(this);
}

// ---- settings and the leave check ----

void TStep1Page::LoadStartupSetting(int step) {
  // Stored values fall back to the boxes' current states, so a missing entry leaves the designer's
  // default.
  TUsefulRegistry& store = context_.store;
  switch (step) {
    // Stage 2 reads the check boxes, stage 4 the last folder and stage 5 the folder history; other
    // stages leave this page alone.
    case 2:
      ui_->ClearListBeforeAddCheckBox->setChecked(store.ReadBool(
          kOptionsKeyPath, "ClearImageListBeforeAutoFill", ui_->ClearListBeforeAddCheckBox->isChecked()));
      ui_->AutoFillCheckBox->setChecked(
          store.ReadBool(kOptionsKeyPath, "AutoFillImageList", ui_->AutoFillCheckBox->isChecked()));
      ui_->PreviewCheckBox->setChecked(
          store.ReadBool(kOptionsKeyPath, "ImagePreview", ui_->PreviewCheckBox->isChecked()));
      ui_->InclSubfoldersCheckBox->setChecked(store.ReadBool(
          kOptionsKeyPath, kIncludeSubfoldersSetting, ui_->InclSubfoldersCheckBox->isChecked()));
      albumPanel_->LoadSettings();
      break;
    case 4: {
      const std::string firstStart = FirstStartPictureFolder();
      const std::string stored = store.ReadString(kHistoryKeyPath, "ImageSourceFolder", firstStart);
      // The stored path goes through ExistingFolderOf, and when the result is not a folder the
      // first-start folder is used.
      std::string folder = ExistingFolderOf(stored);
      if (!DirectoryExists(folder)) folder = firstStart;
      ui_->SourceFolderNameEdit->setEditText(ToQString(folder));
      break;
    }
    case 5: {
      TStringList history;
      store.ReadList(kHistoryKeyPath, "ImageSourceFolderList", history);
      SetItems(ui_->SourceFolderNameEdit, history);
      // The folder is opened once the window is on the screen, so that a
      // large folder fills the list in front of the user.
      openAtFirstShow_ = true;
      break;
    }
    default:
      break;
  }
}

void TStep1Page::SaveCloseSetting(int stage) {
  // Only the source-folder stage saves: the folder itself only when it exists, the history list
  // always.
  if (stage != kCloseSourceFolder) return;
  const std::string folder = SourceFolderText();
  if (DirectoryExists(folder)) context_.store.WriteString(kHistoryKeyPath, "ImageSourceFolder", folder);
  context_.store.WriteList(kHistoryKeyPath, "ImageSourceFolderList", ItemsOf(ui_->SourceFolderNameEdit));
}

void TStep1Page::ShowOptionSet(const TGallerySet& options) {
  albumPanel_->ShowOptionSet(options);
  FollowVideoOption();
}

void TStep1Page::FollowVideoOption() {
  // Step 4 may have changed the option since this page was last shown.
  context_.list.TakesVideos = context_.options.Video_Include;
  // The file box also shows videos only when the gallery takes them.
  ui_->ImageFilesListBox->SetMask(GalleryFileMask(context_.options.Video_Include));
}

// Leaving needs an existing source folder and a non-empty list; only then are the normalized
// folder and the subfolder choice written into the options.
bool TStep1Page::LeaveCheck() {
  const std::string folder = SourceFolderText();
  if (!DirectoryExists(folder)) {
    context_.dialogs.Message(window(), QMessageBox::Warning, ApplicationTitle(),
                             ToQString(InterfaceText(TextId::SelectSourceFolder)), QMessageBox::Ok);
    return false;
  }
  if (context_.list.Count() == 0) {
    context_.dialogs.Message(window(), QMessageBox::Warning, ApplicationTitle(),
                             ToQString(InterfaceText(TextId::SelectImages)), QMessageBox::Ok);
    return false;
  }
  context_.options.SourceFolder = NormalizeFolder(folder);
  context_.options.IncludeSubfolders = ui_->InclSubfoldersCheckBox->isChecked();
  return true;
}

void TStep1Page::Refresh() {
  window()->installEventFilter(this);  // a close request ends a folder scan
  FollowVideoOption();
  ShowCount();
  UpdateCommentPanel();
  // Start paths take precedence over the saved folder; either way the opening is posted on a zero
  // timer so it runs once the page is on screen, and only once.
  if (!startPaths_.empty()) {
    openAtFirstShow_ = false;
    QTimer::singleShot(0, this, &TStep1Page::OpenStartPaths);
  } else if (openAtFirstShow_) {
    openAtFirstShow_ = false;
    QTimer::singleShot(0, this, &TStep1Page::OpenSourceFolder);
  }
}

void TStep1Page::OpenStartPaths() {
  // std::exchange empties startPaths_, so a later Refresh does not open them again.
  const std::vector<std::string> paths = std::exchange(startPaths_, {});
  // A single named folder is used as is; otherwise the folder of the first existing file is taken,
  // so a.jpg and b.jpg from one folder give that folder.
  const bool oneFolder = paths.size() == 1 && DirectoryExists(paths.front());
  std::string folder = oneFolder ? paths.front() : std::string();
  for (const std::string& path : paths)
    if (folder.empty() && FileExists(path)) folder = FolderOf(path);
  if (folder.empty()) return OpenSourceFolder();  // nothing of them is there
  ui_->SourceFolderNameEdit->setEditText(ToQString(NormalizeFolder(folder)));
  // The folder's list of files shows; the picture list holds what was named.
  const QSignalBlocker quiet(ui_->AutoFillCheckBox);
  const bool autoFill = ui_->AutoFillCheckBox->isChecked();
  ui_->AutoFillCheckBox->setChecked(false);
  OpenSourceFolder();
  ui_->AutoFillCheckBox->setChecked(autoFill);
  // The list is emptied so that it ends up holding exactly the named paths.
  RemoveAll();
  QStringList named;
  for (const std::string& path : paths) named.push_back(ToQString(path));
  // A folder named at the start is read as the box would read it.
  AddDroppedPaths(named, 0, ui_->InclSubfoldersCheckBox->isChecked());
}

std::string TStep1Page::SourceFolderText() const {
  return Trim(ToBytes(ui_->SourceFolderNameEdit->currentText()));
}

// ---- long work ----

bool TStep1Page::BeginWork() {
  // Returns false while work is running, so callers skip their work instead of nesting it.
  if (busy_) return false;
  busy_ = true;
  // Only a close asked for during this piece of work stops it: one the user
  // took back earlier (No to stopping a run) must not stop every later scan.
  closeRequested_ = false;
  // The focus is saved because the frame goes busy; EndWork gives it back only if that widget is
  // still enabled.
  focusBeforeWork_ = QApplication::focusWidget();
  lastEventsRun_ = 0;  // the first chance to run events shows the busy window at once
  context_.frame.SetBusy(true);
  return true;
}

void TStep1Page::EndWork() {
  context_.frame.SetBusy(false);
  busy_ = false;
  if (focusBeforeWork_ && focusBeforeWork_->isEnabled()) focusBeforeWork_->setFocus();
}

void TStep1Page::ShowCountDuringWork(bool letEventsRun) {
  ShowCount();
  if (letEventsRun) RunEventsNowAndThen();
}

void TStep1Page::RunEventsNowAndThen() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Events run at most every 25 ms, and a zero lastEventsRun_ always lets the first call through;
  // calls 10 ms apart let events run on every third call.
  if (now - lastEventsRun_ < kEventsEveryMs) return;
  lastEventsRun_ = now;
  QApplication::processEvents();
}

// The hooks tie a folder scan to this page: the count is shown, events run and a close request is
// read as a stop.
TAddFolderHooks TStep1Page::WorkHooks() {
  TAddFolderHooks hooks;
  hooks.ShowCount = [this](int) { ShowCountDuringWork(true); };
  hooks.ProcessEvents = [this] { RunEventsNowAndThen(); };
  hooks.StopRequested = [this] { return closeRequested_; };
  return hooks;
}

void TStep1Page::ShowCount() {
  ui_->ImagesCountLabel->setText(QString::number(context_.list.ImageCount()));
  // repaint draws the count at once, since during long work the event loop may not run between
  // updates.
  ui_->ImagesCountLabel->repaint();
}

// ---- the source folder ----

void TStep1Page::OpenSourceFolder() {
  if (!BeginWork()) return;
  ui_->StatusLabel1->clear();
  try {
    const std::string folder = NormalizeFolder(SourceFolderText());
    if (DirectoryExists(folder)) {
      TUsefulFileBox* files = ui_->ImageFilesListBox;
      // The same folder, compared by identity key, is only updated; a different one is set anew.
      if (PathIdentityKey(files->Directory()) == PathIdentityKey(folder)) {
        files->Update();
      } else {
        files->SetDirectory(folder);
      }
      const bool subfolders = ui_->InclSubfoldersCheckBox->isChecked();
      // A scan counts as stopped when AddFolderImages returns false or a close came in, so
      // RefillKeepingComments then leaves the list as it was.
      const TFolderScan scan = [&](TImageGalleryList& into) {
        return AddFolderImages(into, folder, subfolders, WorkHooks(), &context_.options) &&
               !closeRequested_;
      };
      // Clear-before-add goes through the refill, which keeps comments and may ask first; without
      // it the scan appends to the list, and with auto fill off only the file box changes.
      if (ui_->AutoFillCheckBox->isChecked() && ui_->ClearListBeforeAddCheckBox->isChecked())
        RefillKeepingComments(context_.list, context_.dialogs, window(), scan, [this] { RemoveAll(); });
      else if (ui_->AutoFillCheckBox->isChecked())
        scan(context_.list);
    }
  } catch (...) {
    // The window is enabled again below whatever happened.
  }
  ShowCount();
  EndWork();
}

void TStep1Page::OnSourcePicked(int index) {
  QComboBox* box = ui_->SourceFolderNameEdit;
  // A picked history entry moves to the top of the box before the folder opens.
  if (index < 0 || index >= box->count()) return;
  const QString text = box->itemText(index);
  box->removeItem(index);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
  box->setEditText(text);
  OpenSourceFolder();
}

void TStep1Page::BrowseSourceFolder() {
  QComboBox* box = ui_->SourceFolderNameEdit;
  const std::optional<QString> chosen = context_.dialogs.ChooseFolder(window(), box->currentText());
  if (!chosen) return;
  chooserFolder_ = *chosen;
  const std::string folder = ToBytes(*chosen);
  // A chosen path that is not a folder changes nothing; otherwise it joins the history, normalized
  // and capped, before the folder opens.
  if (!DirectoryExists(folder)) return;
  TStringList history = ItemsOf(box);
  AddToHistory(history, NormalizeFolder(folder), HistoryLimit());
  SetItems(box, history);
  box->setEditText(*chosen);
  OpenSourceFolder();
}

void TStep1Page::OnAutoFillToggled(bool on) {
  ui_->InclSubfoldersCheckBox->setEnabled(on);
  ui_->ClearListBeforeAddCheckBox->setEnabled(on);
}

// ---- list buttons ----

void TStep1Page::AddSelected() {
  TUsefulFileBox* files = ui_->ImageFilesListBox;
  const int row = files->CurrentRow();
  // Adds only the file box's current row, or nothing when there is none; unlike AddAll, it does
  // not check for duplicates.
  if (row < 0) return;
  context_.list.AddFile(IncludeTrailingBackslash(files->Directory()) + files->Name(row));
  ShowCount();
}

void TStep1Page::AddAll() {
  if (!BeginWork()) return;
  TImageGalleryList& list = context_.list;
  TUsefulFileBox* files = ui_->ImageFilesListBox;
  try {
    // Paths already in the list are gathered by identity key, so each file is added once even when
    // AddAll runs twice.
    std::set<std::string> known;
    for (int i = 0; i < list.Count(); ++i) {
      if (list.IsImage(i)) known.insert(PathIdentityKey(list.Items(i)->FileName));
    }
    const std::string folder = IncludeTrailingBackslash(files->Directory());
    // As in MoveSelection, the adds run inside one update bracket on the list.
    TUpdateBracket bracket(list);
    for (int i = 0; i < files->Count() && !closeRequested_; ++i) {
      const std::string path = folder + files->Name(i);
      if (known.insert(PathIdentityKey(path)).second) list.AddFile(path);
      // Every 50th file, starting with the first, shows the count and may let events run, so a
      // close can stop the loop.
      if (i % kCountEvery == 0) ShowCountDuringWork(true);
    }
  } catch (...) {
    // What was added stays; the window comes back below.
  }
  ShowCount();
  EndWork();
}

void TStep1Page::RemoveSelected() {
  TImageGalleryList& list = context_.list;
  QListView* view = ui_->GalleryImageListBox;
  const std::vector<int> selected = SelectedRows();
  if (selected.empty()) return;
  RemoveRows(list, selected, [this] { ShowCountDuringWork(false); });
  // The line that took the place of the first removed one becomes current,
  // so the user can go on removing from there.
  if (list.Count() > 0) {
    const int current = std::min(selected.front(), list.Count() - 1);
    SelectRows(current, current, current);
    view->scrollTo(model_->index(current));
  }
  ShowCount();
  UpdatePreview();
  UpdateCommentPanel();
}

void TStep1Page::RemoveAll() {
  RemoveAllRows(context_.list, [this] { ShowCountDuringWork(false); });
  ShowCount();
  UpdatePreview();
  UpdateCommentPanel();
}

void TStep1Page::InsertPageSeparator() {
  TImageGalleryList& list = context_.list;
  const QModelIndex current = ui_->GalleryImageListBox->currentIndex();
  // The separator goes after the current line, or at 1 when there is none, capped at the list's
  // end; it is selected only when actually inserted.
  const int position = std::min(current.isValid() ? current.row() + 1 : 1, list.Count());
  if (list.InsertSeparator(position)) SelectRows(position, position, position);
  ShowCount();
}

std::vector<int> TStep1Page::SelectedRows() const {
  // Sorting and removing duplicates gives ascending unique rows whatever order the indexes come
  // in, which the lower_bound in UpdatePreview relies on.
  std::vector<int> rows;
  for (const QModelIndex& index : ui_->GalleryImageListBox->selectionModel()->selectedIndexes()) {
    rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TStep1Page::SelectRows(int first, int last, int current) {
  QItemSelectionModel* selection = ui_->GalleryImageListBox->selectionModel();
  // The current index is set without touching the selection, and then the range replaces the whole
  // selection.
  selection->setCurrentIndex(model_->index(current), QItemSelectionModel::NoUpdate);
  selection->select(QItemSelection(model_->index(first), model_->index(last)),
                    QItemSelectionModel::ClearAndSelect);
}

void TStep1Page::MoveSelection(int delta) {
  const std::vector<int> selected = SelectedRows();
  if (delta == 0 || selected.empty()) return;
  TImageGalleryList& list = context_.list;
  // A big block moves as one bulk change: one reset of the view instead of
  // a notification per line.
  TRowRange block;
  {
    TUpdateBracket bracket(list, selected.size() > 100);
    block = MoveBlock(list, selected, delta);
  }
  // The lead follows the direction: moving up keeps the first line current and in view, moving
  // down the last.
  const int lead = delta < 0 ? block.first : block.last;
  SelectRows(block.first, block.last, lead);
  ui_->GalleryImageListBox->scrollTo(model_->index(lead));
}

// ---- the active list, preview and comments ----

void TStep1Page::ActivateList(TActiveList which) {
  // Focusing the same list again does nothing. Switching to the pictures reselects their current
  // line and clears the file box's row; switching to files clears the picture selection, so only
  // one list shows a choice.
  if (which == activeList_) return;
  activeList_ = which;
  QListView* images = ui_->GalleryImageListBox;
  TUsefulFileBox* files = ui_->ImageFilesListBox;
  if (which == TActiveList::Images) {
    const QModelIndex caret = images->currentIndex();
    if (caret.isValid()) images->selectionModel()->select(caret, QItemSelectionModel::Select);
    files->SetCurrentRow(-1);
  } else if (which == TActiveList::Files) {
    const int caret = files->CurrentRow();
    if (caret >= 0) files->SetCurrentRow(caret);
    images->selectionModel()->clearSelection();
  }
}

void TStep1Page::UpdatePreview() {
  if (activeList_ == TActiveList::None) return;
  std::string path;
  if (activeList_ == TActiveList::Images) {
    QListView* view = ui_->GalleryImageListBox;
    const std::vector<int> selected = SelectedRows();
    int line = -1;
    if (!selected.empty()) {
      const QModelIndex current = view->currentIndex();
      if (current.isValid() && view->selectionModel()->isSelected(current)) {
        line = current.row();
      } else {
        const QModelIndex top = view->indexAt(QPoint(1, 1));
        const int topRow = top.isValid() ? top.row() : 0;
        auto below = std::lower_bound(selected.begin(), selected.end(), topRow);
        line = below != selected.end() ? *below : selected.front();
      }
    }
    // When the line is not a picture, the preview is blanked at once instead of being scheduled.
    if (!context_.list.IsImage(line)) {
      preview_->Show({});
      return;
    }
    path = context_.list.Items(line)->FileName;
  } else {
    path = ui_->ImageFilesListBox->PathOf(ui_->ImageFilesListBox->CurrentRow());
  }
  preview_->Schedule(path);
}

const std::string& TStep1Page::ShownPath() const { return preview_->ShownPath(); }

bool TStep1Page::PreviewPending() const { return preview_->Pending(); }

void TStep1Page::OnPreviewClicked(bool on) {
  context_.store.WriteBool(kOptionsKeyPath, "ImagePreview", on);
  // Ticking asks for the current line again; unticking blanks the box at once.
  if (on) {
    UpdatePreview();
  } else {
    preview_->Show({});
  }
  UpdateCommentPanel();
}

void TStep1Page::SetCommentText(const std::string& comment) {
  // The flag tells OnCommentTextChanged that this text comes from the program, so it is not
  // written back.
  settingComment_ = true;
  ui_->CommentRE->setPlainText(EditorFromComment(comment));
  settingComment_ = false;
}

void TStep1Page::UpdateCommentPanel() {
  const std::vector<int> selected = SelectedRows();
  std::string comment;
  // The panel shows the first non-blank comment among the selected lines, and Apply is offered
  // only with two or more selected; with the file box active the editor is emptied.
  if (activeList_ == TActiveList::Images) {
    for (int row : selected) {
      const TImageGalleryItem* item = context_.list.Items(row);
      if (item && !IsBlank(item->Comment)) {
        comment = item->Comment;
        break;
      }
    }
    ui_->ApplyCommentButton->setVisible(selected.size() >= 2);
  }
  SetCommentText(comment);
  UpdateCommentState();
}

void TStep1Page::UpdateCommentState() {
  const std::vector<int> selected = SelectedRows();
  QWidget* focus = QApplication::focusWidget();
  // Apply works only while the focus is in the editor, the picture list or the button itself.
  ui_->ApplyCommentButton->setEnabled(focus == ui_->CommentRE || focus == ui_->GalleryImageListBox ||
                                      focus == ui_->ApplyCommentButton);
  // The editor is writable and framed only while it has the focus and lines are selected; it then
  // clears the file box's row.
  const bool editing = focus == ui_->CommentRE && !selected.empty();
  ui_->CommentREInnerPanel->setFrameShape(editing ? QFrame::Box : QFrame::NoFrame);
  ui_->CommentREInnerPanel->setLineWidth(1);
  ui_->CommentRE->setReadOnly(!editing);
  if (editing) ui_->ImageFilesListBox->SetCurrentRow(-1);
}

void TStep1Page::OnCommentTextChanged() {
  if (settingComment_ || !ui_->CommentRE->hasFocus()) return;
  const std::vector<int> selected = SelectedRows();
  // Typing is stored only for one selected line that is also current, so text never goes to
  // several lines at once; Apply does that.
  if (selected.size() != 1 || ui_->GalleryImageListBox->currentIndex().row() != selected.front()) return;
  TImageGalleryItem* item = context_.list.Items(selected.front());
  if (!item) return;
  const QString text = ui_->CommentRE->toPlainText();
  // A picture takes the typed text as its comment.
  if (item->IsImage()) {
    item->Comment = CommentFromEditor(text);
  } else if (Trim(ToBytes(text)) != Trim(item->Comment)) {
    // A separator's comment is the separator's own text: undo the typing.
    SetCommentText(item->Comment);
    ui_->CommentRE->moveCursor(QTextCursor::End);
  }
}

void TStep1Page::ApplyComment() {
  const std::string comment = CommentFromEditor(ui_->CommentRE->toPlainText());
  // Apply sets the comment on every selected picture; separators keep their own text.
  for (int row : SelectedRows()) {
    if (context_.list.IsImage(row)) context_.list.Items(row)->Comment = comment;
  }
  // The focus goes back to the editor so it stays writable and Apply stays enabled.
  ui_->CommentRE->setFocus();
  UpdateCommentPanel();
}

void TStep1Page::OnImageListSelectionChanged() {
  if (activeList_ != TActiveList::Images) return;
  // The status line names the line the keys moved to, as it does the one the mouse is over.
  ShowLineStatus(ui_->GalleryImageListBox->currentIndex().row());
  UpdatePreview();
  UpdateCommentPanel();
}

// ---- keys, mouse and focus ----

bool TStep1Page::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // The window's close only sets the stop flag and is passed on; a running scan sees it through
  // StopRequested or the loops' own checks.
  if (type == QEvent::Close && watched == window()) {
    closeRequested_ = true;
    return false;
  }
  // A language change replaces the tooltips, and the buttons' accessible names follow them.
  if (type == QEvent::ToolTipChange) {
    if (auto* button = qobject_cast<QAbstractButton*>(watched)) {
      button->setAccessibleName(FirstLine(button->toolTip()));
    }
    return false;
  }
  QListView* images = ui_->GalleryImageListBox;
  TUsefulFileBox* files = ui_->ImageFilesListBox;
  // The focus decides the active list, with the editor counting as part of the picture list; focus
  // events are never consumed.
  if (type == QEvent::FocusIn) {
    if (watched == files) {
      ActivateList(TActiveList::Files);
    } else if (watched == images || watched == ui_->CommentRE) {
      ActivateList(TActiveList::Images);
    } else {
      return false;
    }
    UpdatePreview();
    UpdateCommentPanel();
    return false;
  }
  // The focus is still moving on a focus-out; look once it has arrived.
  if (type == QEvent::FocusOut && watched == images) {
    QTimer::singleShot(0, this, &TStep1Page::UpdateCommentPanel);
    return false;
  }
  if (type == QEvent::FocusOut && watched == ui_->CommentRE) {
    // Only the editor's state: its text may be on its way to "Apply".
    QTimer::singleShot(0, this, &TStep1Page::UpdateCommentState);
    return false;
  }
  if (type == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == images) {
      bool consumed = false;
      OnListKey(key, &consumed);
      return consumed;
    }
    QComboBox* source = ui_->SourceFolderNameEdit;
    // Enter or keypad Enter with no other modifier opens the folder, and the key is consumed.
    if ((watched == source || watched == source->lineEdit()) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      OpenSourceFolder();
      return true;
    }
  }
  if (type == QEvent::MouseMove && watched == images->viewport()) {
    OnImageListMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
  }
  return false;
}

void TStep1Page::OnListKey(QKeyEvent* key, bool* consumed) {
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  QListView* view = ui_->GalleryImageListBox;
  // Ctrl+Alt+N shows the current row's number in a message box.
  if (modifiers == (Qt::ControlModifier | Qt::AltModifier) && key->key() == Qt::Key_N) {
    *consumed = true;
    const QModelIndex current = view->currentIndex();
    if (current.isValid()) {
      context_.dialogs.Message(window(), QMessageBox::Information, ApplicationTitle(),
                               QString::number(current.row()), QMessageBox::Ok);
    }
    return;
  }
  if (modifiers == Qt::NoModifier && key->key() == Qt::Key_Delete) {
    *consumed = true;
    RemoveSelected();
    return;
  }
  // Other moves need Ctrl and a selection; a page is the viewport height over the first row's
  // height, rounded and at least one, so 300 px over 20 px gives 15 lines.
  if (modifiers != Qt::ControlModifier || SelectedRows().empty()) return;
  const int lineHeight = std::max(1, view->sizeHintForRow(0));
  const int page = std::max(1, static_cast<int>(RoundHalfAway(
                                    static_cast<double>(view->viewport()->height()) / lineHeight)));
  // BlockMoveDelta turns the key into a move; a zero leaves the key to the view.
  const int delta = BlockMoveDelta(key->key(), page, context_.list.Count());
  if (delta == 0) return;
  *consumed = true;
  MoveSelection(delta);
}

void TStep1Page::OnImageListMouseMove(const QPoint& position) {
  const QModelIndex index = ui_->GalleryImageListBox->indexAt(position);
  if (index.isValid()) ShowLineStatus(index.row());
}

void TStep1Page::ShowLineStatus(int row) {
  const TImageGalleryItem* item = context_.list.Items(row);
  if (!item) return;
  // A separator shows its own text and a picture its path as status text.
  const QString text = item->IsSeparator() ? EditorFromComment(item->Comment) : StatusTextOfPath(item->FileName);
  // The label is set only when the text differs, so moving the mouse within one line does not
  // redraw it.
  if (ui_->StatusLabel1->text() != text) ui_->StatusLabel1->setText(text);
}

void TStep1Page::OpenFileListEntry() {
  const std::string path = ui_->ImageFilesListBox->FileName();
  if (!path.empty()) OpenDocument(path);
}

void TStep1Page::OpenImageListEntry() {
  const QModelIndex current = ui_->GalleryImageListBox->currentIndex();
  if (current.isValid() && context_.list.IsImage(current.row())) {
    OpenDocument(context_.list.Items(current.row())->FileName);
  }
}

void TStep1Page::ShowListMenuBelowCaption() {
  QWidget* caption = ui_->ImageListCaptionPanel;
  // The menu opens just below the caption panel, at its left edge.
  listMenu_->popup(caption->mapToGlobal(QPoint(0, caption->height())));
}

}  // namespace zelvora
