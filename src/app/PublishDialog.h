#pragma once
// The target dialog of a publish: the kind of server, where it is, how to
// log in, the gallery's public address. It only fills a TPublishTarget; the
// publisher does the work.

#include <QDialog>

#include "app/PublishTarget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace zelvora {

class IDialogs;

class TPublishDialog : public QDialog {
  Q_OBJECT
 public:
  TPublishDialog(IDialogs& dialogs, QWidget* parent = nullptr);

  void SetTarget(const TPublishTarget& target);
  TPublishTarget Target() const;

  // Publish: only with what the kind needs filled in, else says what is missing.
  void accept() override;

 private:
  void KindChanged();
  void ChooseKeyFile();

  IDialogs& dialogs_;
  QComboBox* kind_;
  QLabel *hostLabel_, *portLabel_, *userLabel_, *folderLabel_, *loginLabel_, *regionLabel_;
  QLineEdit *host_, *user_, *folder_, *site_, *keyFile_, *region_;
  QSpinBox* port_;
  QPushButton* folderBrowse_;
  QWidget* login_;
  QRadioButton *agent_, *useKeyFile_, *password_;
  QCheckBox* verify_;
};

}  // namespace zelvora
