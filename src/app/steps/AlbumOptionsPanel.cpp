/*
 * Builds one row of a checkbox and two drop-downs, and puts each choice into the shared option set
 * in context_ and into the settings store under kOptionsKeyPath when the user makes it.
 * LoadSettings and ShowOptionSet work the other way: they set the controls from stored or imported
 * values without writing anything back. UpdateSortOrderState runs after every change that decides
 * whether the album order matters. Once JoinStep1 hooks PictureNote into the list's tooltips, it
 * tells each picture's album and taken date, and keeps the date text for each path.
 */
#include "app/steps/AlbumOptionsPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <algorithm>

#include "app/ComboItems.h"
#include "app/ImageListModel.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "gallery/GallerySet.h"
#include "gallery/TakenDate.h"
#include "util/DateFormat.h"
#include "util/PathUtils.h"
#include "settings/SettingsTable.h"
#include "settings/UsefulRegistry.h"
#include "texts/InterfaceTexts.h"

namespace zelvora {

namespace {

constexpr const char* kAlbumsSetting = "Albums_FromFolders";
constexpr const char* kSortBySetting = "GalPage_SortBy";
constexpr const char* kSortOrderSetting = "Albums_SortOrder";
// Language tags of the captions.
constexpr int kAlbumsTag = 9150;
constexpr int kSortByTag = 9151;

}  // namespace

TAlbumOptionsPanel::TAlbumOptionsPanel(TWizardContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  albums_ = new QCheckBox(QStringLiteral("Subfolders become albums"), this);
  albums_->setObjectName(QStringLiteral("AlbumsCheckBox"));
  albums_->setProperty("tag", kAlbumsTag);
  sortByLabel_ = new QLabel(QStringLiteral("Sort by:"), this);
  sortByLabel_->setObjectName(QStringLiteral("SortByLabel"));
  sortByLabel_->setProperty("tag", kSortByTag);
  sortBy_ = new QComboBox(this);
  sortBy_->setObjectName(QStringLiteral("SortByComboBox"));
  sortByLabel_->setBuddy(sortBy_);
  sortOrder_ = new QComboBox(this);
  sortOrder_->setObjectName(QStringLiteral("SortOrderComboBox"));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(albums_);
  row->addSpacing(12);
  row->addWidget(sortByLabel_);
  row->addWidget(sortBy_);
  row->addWidget(sortOrder_);
  row->addStretch(1);

  ShowNames();
  connect(albums_, &QCheckBox::toggled, this, &TAlbumOptionsPanel::OnAlbumsToggled);
  // The drop-downs listen to activated, which Qt emits only for a choice the user makes, so
  // setCurrentIndex in ShowOptionSet writes nothing to the store.
  connect(sortBy_, &QComboBox::activated, this, &TAlbumOptionsPanel::OnSortByActivated);
  connect(sortOrder_, &QComboBox::activated, this, &TAlbumOptionsPanel::OnSortOrderActivated);
  UpdateSortOrderState();
}

void TAlbumOptionsPanel::ShowNames() {
  ShowChoiceNames(sortBy_, {TextId::SortByList, TextId::SortByName, TextId::SortByDate});
  ShowChoiceNames(sortOrder_, {TextId::AlbumsNewestFirst, TextId::AlbumsOldestFirst});
  sortOrder_->setAccessibleName(ToQString(InterfaceText(TextId::AlbumsNavLabel)));
}

void TAlbumOptionsPanel::JoinStep1(QBoxLayout* row, QCheckBox* subfolders, TImageListModel& list,
                                   std::function<std::string()> sourceFolder) {
  row->addWidget(this);
  // Ticked as the user would tick it, so the folder is read again with its
  // subfolders at once, not only at the next Enter in the folder box.
  connect(albums_, &QCheckBox::toggled, subfolders, [subfolders](bool on) {
    // Only turning albums on acts here. A disabled button ignores click(), so setChecked is the
    // fallback. When enabled, click() lets the subfolder box's own handlers see the change.
    if (!on || subfolders->isChecked()) return;
    if (subfolders->isEnabled())
      subfolders->click();
    else
      subfolders->setChecked(true);
  });
  // sourceFolder is called for each tooltip, so the album part follows the folder that is current
  // when the tooltip is asked for.
  list.SetToolTipProvider([this, sourceFolder = std::move(sourceFolder)](const TImageGalleryItem& item) {
    return PictureNote(item.FileName, sourceFolder());
  });
}

void TAlbumOptionsPanel::LoadSettings() {
  TUsefulRegistry& store = context_.store;
  TGallerySet options;
  options.Albums = store.ReadBool(kOptionsKeyPath, kAlbumsSetting, false) ? TAlbums::Folders
                                                                          : TAlbums::No;
  // A missing or unknown stored name falls back to List, and the sort order to NewestFirst.
  options.SortBy =
      ParseSortBy(store.ReadString(kOptionsKeyPath, kSortBySetting, "")).value_or(TSortBy::List);
  options.SortOrder = ParseSortOrder(store.ReadString(kOptionsKeyPath, kSortOrderSetting, ""))
                          .value_or(TSortOrder::NewestFirst);
  ShowOptionSet(options);
}

void TAlbumOptionsPanel::ShowOptionSet(const TGallerySet& options) {
  {
    // Blocked so that loading does not call OnAlbumsToggled, which would write the value straight
    // back to the store.
    const QSignalBlocker quiet(albums_);
    albums_->setChecked(options.Albums == TAlbums::Folders);
  }
  // Enum values are used as item indexes, so the item order in ShowNames must follow the enums:
  // List, Name, Date; NewestFirst, OldestFirst.
  sortBy_->setCurrentIndex(static_cast<int>(options.SortBy));
  sortOrder_->setCurrentIndex(static_cast<int>(options.SortOrder));
  context_.options.Albums = options.Albums;
  context_.options.SortBy = options.SortBy;
  context_.options.SortOrder = options.SortOrder;
  UpdateSortOrderState();
}

void TAlbumOptionsPanel::OnAlbumsToggled(bool on) {
  context_.options.Albums = on ? TAlbums::Folders : TAlbums::No;
  context_.store.WriteBool(kOptionsKeyPath, kAlbumsSetting, on);
  UpdateSortOrderState();
}

void TAlbumOptionsPanel::OnSortByActivated(int index) {
  // The clamp keeps any index a valid TSortBy: -1 becomes List and 3 becomes index 2.
  const TSortBy sortBy = static_cast<TSortBy>(std::clamp(index, 0, 2));
  context_.options.SortBy = sortBy;
  context_.store.WriteString(kOptionsKeyPath, kSortBySetting, std::string(SortByName(sortBy)));
  UpdateSortOrderState();
}

void TAlbumOptionsPanel::OnSortOrderActivated(int index) {
  // Any index other than 1 counts as NewestFirst.
  const TSortOrder order = index == 1 ? TSortOrder::OldestFirst : TSortOrder::NewestFirst;
  context_.options.SortOrder = order;
  context_.store.WriteString(kOptionsKeyPath, kSortOrderSetting, std::string(SortOrderName(order)));
}

QString TAlbumOptionsPanel::PictureNote(const std::string& path, const std::string& sourceFolder) {
  QStringList lines;
  const std::string folder = FolderOf(path);
  const std::string root = ExcludeTrailingDelimiters(sourceFolder);
  // The separator in the test keeps a sibling folder such as /pics2 from counting as below /pics.
  // With root "/pics" and folder "/pics/2024/Crete", the album is "2024/Crete".
  if (albums_->isChecked() && !root.empty() && folder.starts_with(root + PathSeparator()))
    lines << ToQString(InterfaceText(TextId::AlbumColumn) + " " + folder.substr(root.size() + 1));
  const QString key = ToQString(path);
  auto taken = takenTexts_.find(key);
  // An unknown date is cached as an empty text as well, so the file is not read again for the next
  // tooltip.
  if (taken == takenTexts_.end()) {
    const TTakenDate date = ReadTakenDate(path, Now());
    const QString text =
        date.Known() ? ToQString(InterfaceText(TextId::TakenColumn) + " " +
                                 FormatDateTime(DateDisplayFormat() + " hh:nn", date.Shown))
                     : QString();
    taken = takenTexts_.insert(key, text);
  }
  if (!taken->isEmpty()) lines << *taken;
  return lines.join(QLatin1Char('\n'));
}

void TAlbumOptionsPanel::UpdateSortOrderState() {
  // Index 2 is the date item, the only order that sorts the albums too.
  sortOrder_->setEnabled(albums_->isChecked() && sortBy_->currentIndex() == 2);
}

}  // namespace zelvora
