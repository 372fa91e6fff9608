/*
 * Builds the output step: the output folder with its history, automatic renaming with a mask,
 * whether pictures stay in place or are copied, conversion and location removal, videos and the
 * site address. The rename, keep-location and copy boxes steer one another through their toggled
 * handlers, and convertHeld_ remembers the convert box's state while copies are off. Most boxes
 * write their store value as soon as they change. Check validates the folder and the site address
 * before copying everything into context_.options. LoadStartupSetting reads in stages 6, 7 and 8,
 * and SaveCloseSetting writes the folder and mask histories.
 */
#include "app/steps/Step4Page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/ApplicationTitle.h"
#include "app/ComboItems.h"
#include "app/Desktop.h"
#include "app/Dialogs.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "app/steps/BuddyNames.h"
#include "controls/UsefulLabel.h"
#include "gallery/GallerySet.h"
#include "settings/History.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "texts/InterfaceTexts.h"
#include "ui_Step4Page.h"
#include "util/PathUtils.h"
#include "util/TextUtils.h"

namespace zelvora {
namespace {


// Picking an entry from the drop-down moves it to the top.
void MoveToTop(QComboBox* box, int index) {
  // The first item or an index out of range leaves the box as it is. Otherwise, picking C from A,
  // B, C gives C, A, B with C current.
  if (index <= 0 || index >= box->count()) return;
  const QString text = box->itemText(index);
  box->removeItem(index);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
}

// The drop-down lists TVideoConvert's values in their order.
constexpr TVideoConvert kVideoConverts[] = {TVideoConvert::Needed, TVideoConvert::Always,
                                            TVideoConvert::Never};

// Any index outside the three, such as -1 when nothing is selected, reads as Needed.
TVideoConvert VideoConvertAt(int index) {
  return index >= 0 && index < 3 ? kVideoConverts[index] : TVideoConvert::Needed;
}

// A value not found in the table maps to the first entry.
int VideoConvertIndex(TVideoConvert convert) {
  for (int i = 0; i < 3; ++i)
    if (kVideoConverts[i] == convert) return i;
  return 0;
}

}  // namespace

TStep4Page::TStep4Page(TWizardContext& context, QWidget* parent)
    : TStepPage(context, parent), ui_(std::make_unique<Ui::Step4Page>()) {
  ui_->setupUi(this);
  NameBuddiesAfterLabels(this);
  // Hidden, but it still holds the copy state that the rename, keep-location and convert rules
  // read and set.
  ui_->CopySrcImagesCheckBox->hide();
  // The mask suggestions come from the settings table's AutoRenMaskList entry, or none when the
  // table lacks it.
  const TSettingDef* masks = FindSetting("AutoRenMaskList");
  SetItems(ui_->RenameMaskEdit1, masks ? masks->list : TStringList{});
  ui_->RenameMaskEdit1->setEditText(QStringLiteral("img-%4c"));

  TUsefulLabel* howTo = ui_->UsefulLabel1;
  howTo->SetActiveText(true);
  // The label's colours come from this page's palette: button text when idle, highlight when
  // active or pressed.
  howTo->SetColorIdle(palette().color(QPalette::ButtonText));
  howTo->SetColorActive(palette().color(QPalette::Highlight));
  howTo->SetColorDown(palette().color(QPalette::Highlight));
  howTo->SetStartLinkOnClick(false);
  howTo->setCursor(Qt::PointingHandCursor);
  // A click opens the renaming help topic through the frame.
  connect(howTo, &TUsefulLabel::Clicked, this,
          [this] { context_.frame.OpenHelpTopic("AutomaticRenamingOfImages_link"); });

  connect(ui_->AutoRenameSrcImagesCheckBox, &QCheckBox::toggled, this, &TStep4Page::OnRenameToggled);
  connect(ui_->KeepLocationOfImagesCheckBox, &QCheckBox::toggled, this,
          &TStep4Page::OnKeepLocationToggled);
  connect(ui_->CopySrcImagesCheckBox, &QCheckBox::toggled, this, &TStep4Page::OnCopyToggled);
  connect(ui_->ConvertWebIncompatibleToJPEGCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    // Only the user's choice is stored, not the clearing while copies are off.
    if (!convertHeld_) context_.store.WriteBool(kOptionsKeyPath, "ConvertWebIncompatibleImagesToJPEG", on);
  });
  // These boxes write their store value on every change, including changes made while showing or
  // loading options.
  connect(ui_->RemoveLocationCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    context_.store.WriteBool(kOptionsKeyPath, "Image_RemoveLocation", on);
  });
  connect(ui_->RemoveStaleFilesCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    context_.store.WriteBool(kOptionsKeyPath, kRemoveStaleFilesKey, on);
  });
  ShowVideoConvertNames();
  // Enables or disables the video controls, updates the option set and stores the choice.
  connect(ui_->VideoIncludeCheckBox, &QCheckBox::toggled, this, [this](bool on) {
    ApplyVideoRule(on);
    context_.options.Video_Include = on;
    context_.store.WriteBool(kOptionsKeyPath, "Video_Include", on);
  });
  // activated fires only when the user picks an entry, so setCurrentIndex in ShowVideoOptions
  // stores nothing.
  connect(ui_->VideoConvertComboBox, &QComboBox::activated, this, [this](int index) {
    context_.options.Video_Convert = VideoConvertAt(index);
    context_.store.WriteString(kOptionsKeyPath, "Video_Convert",
                               std::string(VideoConvertName(context_.options.Video_Convert)));
  });
  connect(ui_->VideoMaxSizeSpinBox, &QSpinBox::valueChanged, this, [this](int value) {
    context_.options.Video_MaxSize = value;
    context_.store.WriteInteger(kOptionsKeyPath, "Video_MaxSize", value);
  });
  // Stored trimmed when editing finishes. setText in ShowOptionSet and LoadStartupSetting does not
  // emit this signal, and the value reaches the options only through Check.
  connect(ui_->SiteAddressEdit, &QLineEdit::editingFinished, this, [this] {
    context_.store.WriteString(kOptionsKeyPath, "SiteAddress",
                               Trim(ToBytes(ui_->SiteAddressEdit->text())));
  });
  connect(ui_->Button2, &QPushButton::clicked, this, &TStep4Page::OnBrowseClick);
  KeepCurrentItemAtText(ui_->OutputFolderNameEdit);
  KeepCurrentItemAtText(ui_->RenameMaskEdit1);
  connect(ui_->OutputFolderNameEdit, &QComboBox::activated, this,
          [this](int index) { MoveToTop(ui_->OutputFolderNameEdit, index); });
  connect(ui_->RenameMaskEdit1, &QComboBox::activated, this,
          [this](int index) { MoveToTop(ui_->RenameMaskEdit1, index); });
  // The mask box's look as built; nothing is written before the settings are read.
  ApplyRenameRule(false);
}

TStep4Page::~TStep4Page() = default;

QComboBox* TStep4Page::OutputFolderBox() const { return ui_->OutputFolderNameEdit; }
QComboBox* TStep4Page::MaskBox() const { return ui_->RenameMaskEdit1; }
QCheckBox* TStep4Page::CopyBox() const { return ui_->CopySrcImagesCheckBox; }
QCheckBox* TStep4Page::ConvertBox() const { return ui_->ConvertWebIncompatibleToJPEGCheckBox; }
QCheckBox* TStep4Page::RenameBox() const { return ui_->AutoRenameSrcImagesCheckBox; }
QCheckBox* TStep4Page::KeepLocationBox() const { return ui_->KeepLocationOfImagesCheckBox; }
QCheckBox* TStep4Page::RemoveLocationBox() const { return ui_->RemoveLocationCheckBox; }
QCheckBox* TStep4Page::RemoveStaleFilesBox() const { return ui_->RemoveStaleFilesCheckBox; }
TUsefulLabel* TStep4Page::HowToLabel() const { return ui_->UsefulLabel1; }
QCheckBox* TStep4Page::VideoIncludeBox() const { return ui_->VideoIncludeCheckBox; }
QComboBox* TStep4Page::VideoConvertBox() const { return ui_->VideoConvertComboBox; }
QSpinBox* TStep4Page::VideoMaxSizeBox() const { return ui_->VideoMaxSizeSpinBox; }
QLineEdit* TStep4Page::SiteAddressBox() const { return ui_->SiteAddressEdit; }

// The site address is editable only when the option set's page style is Modern.
void TStep4Page::Entered() {
  const bool modern = context_.options.PageStyle == TPageStyle::Modern;
  ui_->SiteAddressLabel->setEnabled(modern);
  ui_->SiteAddressEdit->setEnabled(modern);
}

void TStep4Page::ShowVideoConvertNames() {
  ShowChoiceNames(ui_->VideoConvertComboBox, {TextId::VideoConvertNeeded,
                                               TextId::VideoConvertAlways, TextId::VideoConvertNever});
}

// Without videos their settings mean nothing.
void TStep4Page::ApplyVideoRule(bool include) {
  for (QWidget* widget : {static_cast<QWidget*>(ui_->VideoConvertLabel),
                          static_cast<QWidget*>(ui_->VideoConvertComboBox),
                          static_cast<QWidget*>(ui_->VideoMaxSizeLabel),
                          static_cast<QWidget*>(ui_->VideoMaxSizeSpinBox)})
    widget->setEnabled(include);
}

void TStep4Page::ShowVideoOptions(const TGallerySet& options) {
  // Blocked so that showing the options neither stores them nor runs the include handler, which is
  // why ApplyVideoRule is called below by hand. The convert box needs no blocker because it reacts
  // only to activated.
  const QSignalBlocker quietInclude(ui_->VideoIncludeCheckBox);
  const QSignalBlocker quietSize(ui_->VideoMaxSizeSpinBox);
  ui_->VideoIncludeCheckBox->setChecked(options.Video_Include);
  ui_->VideoConvertComboBox->setCurrentIndex(VideoConvertIndex(options.Video_Convert));
  ui_->VideoMaxSizeSpinBox->setValue(options.Video_MaxSize);
  ApplyVideoRule(options.Video_Include);
}
bool TStep4Page::CopySourceImages() const { return ui_->CopySrcImagesCheckBox->isChecked(); }

void TStep4Page::OnRenameToggled(bool on) {
  ApplyRenameRule(on);
  context_.store.WriteBool(kOptionsKeyPath, "AutoRenameSourceImages", on);
}

// Sets the mask box's enabled state and its background (Base when on, Button when off) and applies
// the copy rule; it writes nothing to the store itself.
void TStep4Page::ApplyRenameRule(bool on) {
  ui_->RenameMaskEdit1->setEnabled(on);
  ui_->MaskLabel->setEnabled(on);
  QPalette colors = ui_->RenameMaskEdit1->palette();
  colors.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
  ui_->RenameMaskEdit1->setPalette(colors);
  if (on) {
    // Renamed copies need copies: renaming and keeping in place exclude each other.
    ui_->CopySrcImagesCheckBox->setChecked(true);
    ui_->CopySrcImagesCheckBox->setEnabled(false);
    // Clearing keep-location runs OnKeepLocationToggled when that box was checked, which also
    // stores the new value.
    ui_->KeepLocationOfImagesCheckBox->setChecked(false);
  } else {
    ui_->CopySrcImagesCheckBox->setEnabled(true);
  }
}

void TStep4Page::OnKeepLocationToggled(bool on) {
  if (on) {
    // Clearing rename runs ApplyRenameRule(false), which enables the copy box again, so the copy
    // box is disabled only after that.
    ui_->AutoRenameSrcImagesCheckBox->setChecked(false);
    ui_->CopySrcImagesCheckBox->setChecked(false);
    ui_->CopySrcImagesCheckBox->setEnabled(false);
  } else {
    // Leaving keep-location means copies are made again.
    ui_->CopySrcImagesCheckBox->setChecked(true);
    ui_->CopySrcImagesCheckBox->setEnabled(true);
  }
  context_.store.WriteBool(kOptionsKeyPath, "KeepLocationOfImages", on);
}

void TStep4Page::OnCopyToggled(bool on) {
  // Pictures left where they are cannot be converted. The box is cleared
  // meanwhile and gets its state back when copies are made again.
  QCheckBox* convert = ui_->ConvertWebIncompatibleToJPEGCheckBox;
  // Pictures left where they are cannot be converted, nor lose their place:
  // they are the user's own files.
  ui_->RemoveLocationCheckBox->setEnabled(on);
  if (on) {
    convert->setEnabled(true);
    // The held state is taken out before it is put back, so the convert handler sees no hold and
    // stores the restored value. A held false is restored as well, since the test is on presence,
    // not on the value.
    if (const std::optional<bool> held = std::exchange(convertHeld_, std::nullopt))
      convert->setChecked(*held);
  } else {
    // Only the first hold counts, so a second clearing cannot overwrite the user's state with
    // false. The hold is set before the box is cleared, so the convert handler skips its store
    // write.
    if (!convertHeld_) convertHeld_ = convert->isChecked();
    convert->setChecked(false);
    convert->setEnabled(false);
  }
  context_.store.WriteBool(kOptionsKeyPath, "CopySourceImages", on);
}

// While copies are off, a new value only replaces the held one and appears once copies are made
// again.
void TStep4Page::SetConvert(bool on) {
  if (convertHeld_)
    convertHeld_ = on;  // shown once copies are made again
  else
    ui_->ConvertWebIncompatibleToJPEGCheckBox->setChecked(on);
}

void TStep4Page::OnBrowseClick() {
  QComboBox* box = ui_->OutputFolderNameEdit;
  // The chooser opens where something can be made: the typed folder's
  // nearest existing one, else the last output folder, else Pictures.
  std::string start = ExistingFolderOf(ToBytes(box->currentText()));
  for (int i = 0; start.empty() && i < box->count(); ++i)
    start = ExistingFolderOf(ToBytes(box->itemText(i)));
  if (start.empty()) start = FirstStartPictureFolder();
  // A cancelled chooser, or a path that is not a folder, changes nothing.
  std::optional<QString> chosen = context_.dialogs.ChooseFolder(this, ToQString(start));
  if (!chosen || !DirectoryExists(ToBytes(*chosen))) return;
  const std::string folder = NormalizeFolder(ToBytes(*chosen));
  TStringList items = ItemsOf(box);
  // The chosen folder joins the history, capped by HistoryLimit(), and becomes the box's text in
  // its normalized form.
  AddToHistory(items, folder, HistoryLimit());
  SetItems(box, items);
  box->setEditText(ToQString(folder));
}

bool TStep4Page::LeaveCheck() {
  // Leaving is not checked once the frame's current step is past 4. Any exception during the check
  // counts as a refusal to leave.
  if (context_.frame.CurrentStep() > 4) return true;
  try {
    return Check();
  } catch (...) {
    return false;
  }
}

bool TStep4Page::Check() {
  TGallerySet& options = context_.options;
  QComboBox* folderBox = ui_->OutputFolderNameEdit;
  // Trimmed, so surrounding spaces alone do not count as a folder.
  const std::string folder = Trim(ToBytes(folderBox->currentText()));
  // Rejected here: an empty folder, a path naming a file, or a relative path that does not exist
  // yet. Only a path starting with "/" may be created below.
  if (folder.empty() || FileExists(folder) || (folder.front() != '/' && !DirectoryExists(folder))) {
    context_.dialogs.Message(this, QMessageBox::Information, ApplicationTitle(),
                             ToQString(InterfaceText(TextId::SelectOutputFolder)), QMessageBox::Ok);
    return false;
  }
  // A typed folder that is not there yet is made after a Yes, as the
  // label's "Select or create" promises.
  if (!DirectoryExists(folder)) {
    // No, or closing the question, keeps the user on this step.
    const QString question = ToQString(folder + "\r\n\r\n" + InterfaceText(TextId::CreateFolderQuestion));
    if (context_.dialogs.Message(this, QMessageBox::Question, ApplicationTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return false;
    if (!ForceFolders(folder)) {
      // The message carries the system error text for errno as it stands right after ForceFolders.
      const std::string why = std::strerror(errno);
      context_.dialogs.Message(this, QMessageBox::Critical, ToQString(InterfaceText(TextId::ErrorTitle)),
                               ToQString(InterfaceText(TextId::FolderNotMade) + "\r\n" + folder +
                                         "\r\n" + why),
                               QMessageBox::Ok);
      return false;
    }
  }
  // An address the pages could not carry is asked again, never dropped.
  const std::string siteText = ToBytes(ui_->SiteAddressEdit->text());
  // ParseSiteAddress gives nullopt for an address it rejects; the message then shows the label,
  // the typed text and SiteAddressRule's explanation, and focus goes back to the field.
  const std::optional<std::string> site = ParseSiteAddress(siteText);
  if (!site) {
    context_.dialogs.Message(this, QMessageBox::Information, ApplicationTitle(),
                             ToQString(ToBytes(ui_->SiteAddressLabel->text()) + "\r\n" +
                                       siteText + "\r\n\r\n" + SiteAddressRule(siteText)),
                             QMessageBox::Ok);
    ui_->SiteAddressEdit->setFocus();
    return false;
  }
  // Nothing reaches the options until both the folder and the address have passed. The option
  // keeps the trimmed text as typed, while the history and the box take the normalized form.
  options.OutputFolder = folder;
  const std::string normalized = NormalizeFolder(folder);
  TStringList folders = ItemsOf(folderBox);
  AddToHistory(folders, normalized, HistoryLimit());
  SetItems(folderBox, folders);
  folderBox->setEditText(ToQString(normalized));

  QComboBox* maskBox = ui_->RenameMaskEdit1;
  const QString mask = maskBox->currentText();
  TStringList masks = ItemsOf(maskBox);
  // The mask joins its history even when renaming is off, but the option keeps it only when
  // renaming is on.
  AddToHistory(masks, ToBytes(mask), HistoryLimit());
  SetItems(maskBox, masks);
  maskBox->setEditText(mask);

  options.RenameImages = ui_->AutoRenameSrcImagesCheckBox->isChecked();
  options.RenameImageMask = options.RenameImages ? ToBytes(mask) : std::string();
  options.KeepLocationOfImages = ui_->KeepLocationOfImagesCheckBox->isChecked();
  // Pictures that stay where they are are never rewritten smaller.
  if (options.KeepLocationOfImages) options.Image_ResizeSrcImages = false;
  options.ConvertWebIncompatibleImagesToJPEG = ui_->ConvertWebIncompatibleToJPEGCheckBox->isChecked();
  options.Image_RemoveLocation = ui_->RemoveLocationCheckBox->isChecked();
  options.Video_Include = ui_->VideoIncludeCheckBox->isChecked();
  // An index outside the three reads as Needed through VideoConvertAt.
  options.Video_Convert = VideoConvertAt(ui_->VideoConvertComboBox->currentIndex());
  options.Video_MaxSize = ui_->VideoMaxSizeSpinBox->value();
  options.SiteAddress = *site;
  context_.frame.ResetProgress();
  return true;
}

// Each setChecked here runs the linked rules and store writes only when the value actually
// changes.
void TStep4Page::ShowOptionSet(const TGallerySet& options) {
  // Goes through SetConvert, so while copies are off the held state is updated rather than shown.
  SetConvert(options.ConvertWebIncompatibleImagesToJPEG);
  ui_->KeepLocationOfImagesCheckBox->setChecked(options.KeepLocationOfImages);
  ui_->RemoveLocationCheckBox->setChecked(options.Image_RemoveLocation);
  ui_->AutoRenameSrcImagesCheckBox->setChecked(options.RenameImages);
  // An empty mask leaves the box's current text in place.
  if (!options.RenameImageMask.empty()) ui_->RenameMaskEdit1->setEditText(ToQString(options.RenameImageMask));
  // Run by hand because setChecked sends no toggled when the box already had this value; this also
  // writes the rename choice to the store.
  OnRenameToggled(ui_->AutoRenameSrcImagesCheckBox->isChecked());
  ShowVideoOptions(options);
  ui_->SiteAddressEdit->setText(ToQString(options.SiteAddress));
}

void TStep4Page::LoadStartupSetting(int step) {
  TUsefulRegistry& store = context_.store;
  switch (step) {
    // Stage 6: the last output folder becomes the box's text, then the stored folder history
    // becomes its items.
    case 6: {
      ui_->OutputFolderNameEdit->setEditText(
          ToQString(store.ReadString(kHistoryKeyPath, "OutputFolder", std::string())));
      TStringList items;
      store.ReadList(kHistoryKeyPath, "OutputFolderList", items, 1);
      SetItems(ui_->OutputFolderNameEdit, items);
      break;
    }
    case 7: {
      QCheckBox* convert = ui_->ConvertWebIncompatibleToJPEGCheckBox;
      QCheckBox* keep = ui_->KeepLocationOfImagesCheckBox;
      QCheckBox* rename = ui_->AutoRenameSrcImagesCheckBox;
      // The default is the held state while copies are off, so a missing value does not lose it.
      SetConvert(store.ReadBool(kOptionsKeyPath, "ConvertWebIncompatibleImagesToJPEG",
                                convertHeld_.value_or(convert->isChecked())));
      // Setting these boxes runs their toggled handlers, which apply the rules and write the same
      // values back to the store.
      keep->setChecked(store.ReadBool(kOptionsKeyPath, "KeepLocationOfImages", keep->isChecked()));
      context_.options.KeepLocationOfImages = keep->isChecked();
      rename->setChecked(store.ReadBool(kOptionsKeyPath, "AutoRenameSourceImages", rename->isChecked()));
      QCheckBox* removeLocation = ui_->RemoveLocationCheckBox;
      removeLocation->setChecked(
          store.ReadBool(kOptionsKeyPath, "Image_RemoveLocation", removeLocation->isChecked()));
      context_.options.Image_RemoveLocation = removeLocation->isChecked();
      ui_->RemoveStaleFilesCheckBox->setChecked(
          store.ReadBool(kOptionsKeyPath, kRemoveStaleFilesKey, false));
      TGallerySet& options = context_.options;
      options.Video_Include = store.ReadBool(kOptionsKeyPath, "Video_Include", options.Video_Include);
      // A stored name that ParseVideoConvert rejects falls back to Needed.
      options.Video_Convert =
          ParseVideoConvert(store.ReadString(kOptionsKeyPath, "Video_Convert",
                                             std::string(VideoConvertName(options.Video_Convert))))
              .value_or(TVideoConvert::Needed);
      options.Video_MaxSize = static_cast<std::int32_t>(
          store.ReadInteger(kOptionsKeyPath, "Video_MaxSize", options.Video_MaxSize));
      // The options are read first and then shown with the include and size controls' signals
      // blocked.
      ShowVideoOptions(options);
      // A stored address that no longer parses is dropped to empty rather than shown.
      options.SiteAddress =
          ParseSiteAddress(store.ReadString(kOptionsKeyPath, "SiteAddress", options.SiteAddress))
              .value_or(std::string());
      ui_->SiteAddressEdit->setText(ToQString(options.SiteAddress));
      break;
    }
    case 8: {
      QComboBox* mask = ui_->RenameMaskEdit1;
      mask->setEditText(ToQString(
          store.ReadString(kHistoryKeyPath, "AutoRenMask", ToBytes(mask->currentText()))));
      // The stored list replaces the constructor's suggestions only when the key AutoRenMaskList1
      // exists.
      if (store.ValueExists(kHistoryKeyPath, "AutoRenMaskList1")) {
        TStringList items;
        store.ReadList(kHistoryKeyPath, "AutoRenMaskList", items, 1);
        SetItems(mask, items);
      }
      // Re-applies the mask box's look and the copy rule for the rename box as it stands now.
      ApplyRenameRule(ui_->AutoRenameSrcImagesCheckBox->isChecked());
      break;
    }
    default:
      break;
  }
}

void TStep4Page::SaveCloseSetting(int stage) {
  TUsefulRegistry& store = context_.store;
  // The last folder is written only when it exists; the history list is written in any case.
  if (stage == kCloseOutputFolder) {
    const std::string folder = ToBytes(ui_->OutputFolderNameEdit->currentText());
    if (!folder.empty() && DirectoryExists(folder)) {
      store.WriteString(kHistoryKeyPath, "OutputFolder", folder);
    }
    store.WriteList(kHistoryKeyPath, "OutputFolderList", ItemsOf(ui_->OutputFolderNameEdit), 1);
  } else if (stage == kCloseRenameMask) {
    store.WriteString(kHistoryKeyPath, "AutoRenMask", ToBytes(ui_->RenameMaskEdit1->currentText()));
    store.WriteList(kHistoryKeyPath, "AutoRenMaskList", ItemsOf(ui_->RenameMaskEdit1), 1);
  }
}

}  // namespace zelvora
