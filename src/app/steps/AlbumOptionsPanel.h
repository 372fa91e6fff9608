#pragma once
// Step 1's choices of how the picked pictures make a gallery: whether the
// subfolders become albums, and the order of the pictures (and of the
// albums when they are ordered by date). The panel keeps the option set
// and the settings store in step with its controls.

#include <QHash>
#include <QWidget>
#include <functional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;

namespace zelvora {

class TGallerySet;
class TImageListModel;
struct TWizardContext;

class TAlbumOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TAlbumOptionsPanel(TWizardContext& context, QWidget* parent = nullptr);

  // Fills step 1's row of its own, under the folder choices: on theirs the
  // captions of longer languages would be cut. Albums are made of the
  // subfolders, so turning them on clicks `subfolders`; the list's tooltips
  // tell each picture's album below the folder sourceFolder names.
  void JoinStep1(QBoxLayout* row, QCheckBox* subfolders, TImageListModel& list,
                 std::function<std::string()> sourceFolder);

  // The remembered choices into the controls and the option set.
  void LoadSettings();
  // An imported gallery's choices.
  void ShowOptionSet(const TGallerySet& options);
  // The drop-downs' items from the interface texts (after a language file).
  void ShowNames();

  // The album a picture goes into below the source folder, and when it
  // was taken, one line each ("album: 2024/Crete"). Dates are read once
  // per path.
  QString PictureNote(const std::string& path, const std::string& sourceFolder);

  QCheckBox* AlbumsBox() const { return albums_; }
  QComboBox* SortByBox() const { return sortBy_; }
  QComboBox* SortOrderBox() const { return sortOrder_; }

 private:
  void OnAlbumsToggled(bool on);
  void OnSortByActivated(int index);
  void OnSortOrderActivated(int index);
  // The album order only means something for albums ordered by date.
  void UpdateSortOrderState();

  TWizardContext& context_;
  QCheckBox* albums_;
  QLabel* sortByLabel_;
  QComboBox* sortBy_;
  QComboBox* sortOrder_;
  QHash<QString, QString> takenTexts_;  // by path
};

}  // namespace zelvora
