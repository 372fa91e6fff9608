#pragma once
// Step 4 of the wizard: the output folder with its history and Browse, and
// the four boxes of what happens to the pictures (copy, convert, rename,
// keep in place) with their interlocks and the renaming mask, whether
// files of earlier runs that the gallery no longer uses are removed, the
// video options, and the address the gallery is published at.

#include <memory>
#include <optional>

#include "app/steps/StepPage.h"

namespace Ui {
class Step4Page;
}

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace zelvora {

class TUsefulLabel;

// The settings-store value (under the options key) of the step 4 box
// "Remove files of earlier runs...", which the run reads.
inline constexpr const char* kRemoveStaleFilesKey = "RemoveStaleFiles";

class TStep4Page : public TStepPage {
  Q_OBJECT
 public:
  explicit TStep4Page(TWizardContext& context, QWidget* parent = nullptr);
  ~TStep4Page() override;

  bool LeaveCheck() override;
  void ShowOptionSet(const TGallerySet& options) override;
  void LoadStartupSetting(int step) override;
  void SaveCloseSetting(int stage) override;

  // The hidden "Copy source images" box, which the run reads.
  bool CopySourceImages() const;

  QComboBox* OutputFolderBox() const;
  QComboBox* MaskBox() const;
  QCheckBox* CopyBox() const;
  QCheckBox* ConvertBox() const;
  QCheckBox* RenameBox() const;
  QCheckBox* KeepLocationBox() const;
  QCheckBox* RemoveLocationBox() const;
  QCheckBox* RemoveStaleFilesBox() const;
  TUsefulLabel* HowToLabel() const;
  QCheckBox* VideoIncludeBox() const;
  QComboBox* VideoConvertBox() const;
  QSpinBox* VideoMaxSizeBox() const;
  QLineEdit* SiteAddressBox() const;
  // The site address means something to modern pages alone.
  void Entered() override;

  // The video conversion drop-down's items in the current language.
  void ShowVideoConvertNames();

 private:
  void OnRenameToggled(bool on);
  void ApplyRenameRule(bool on);
  void OnKeepLocationToggled(bool on);
  void OnCopyToggled(bool on);
  void SetConvert(bool on);
  void OnBrowseClick();
  void ShowVideoOptions(const TGallerySet& options);
  void ApplyVideoRule(bool include);
  bool Check();

  std::unique_ptr<Ui::Step4Page> ui_;
  // The convert box's state from before copies were turned off; set while
  // they are off.
  std::optional<bool> convertHeld_;
};

}  // namespace zelvora
