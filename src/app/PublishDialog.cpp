/*
 * Builds the target form, with the kind combo's index equal to the TPublishKind value. KindChanged
 * shows the rows the kind uses and relabels the user and folder rows; SetTarget fills the widgets
 * from a target and Target reads them back. accept lets the dialog close only when the kind's
 * required fields hold something, otherwise it shows which one and moves the focus there.
 */
#include "app/PublishDialog.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/TextConvert.h"
#include "texts/InterfaceTexts.h"
#include "texts/PublishTexts.h"

namespace zelvora {

namespace {

QString Text(int number) { return ToQString(InterfaceText(number)); }

// Names the widget and returns it, so it is created and named in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

TPublishDialog::TPublishDialog(IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
  setObjectName(QStringLiteral("PublishDialog"));
  setWindowTitle(Text(TextId::PublishTitle));
  auto* form = new QFormLayout;
  kind_ = Named(new QComboBox(this), "PublishKindCombo");
  // In the order of TPublishKind.
  for (const int number : {TextId::KindSftp, TextId::KindFtps, TextId::KindFtp, TextId::KindDavs,
                           TextId::KindDav, TextId::KindS3, TextId::KindS3Http, TextId::KindFolder})
    kind_->addItem(Text(number));
  form->addRow(Text(TextId::KindLabel), kind_);

  host_ = Named(new QLineEdit(this), "PublishHostEdit");
  hostLabel_ = new QLabel(Text(TextId::HostLabel), this);
  form->addRow(hostLabel_, host_);
  port_ = Named(new QSpinBox(this), "PublishPortSpin");
  // 0 shows the special text instead of a number.
  port_->setRange(0, 65535);
  // Room for ten digits plus 40 pixels beside them.
  port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 40);
  // 0 is the protocol's own port.
  port_->setSpecialValueText(Text(TextId::DefaultPortWord));
  portLabel_ = new QLabel(Text(TextId::PortLabel), this);
  form->addRow(portLabel_, port_);
  user_ = Named(new QLineEdit(this), "PublishUserEdit");
  userLabel_ = new QLabel(Text(TextId::UserLabel), this);
  form->addRow(userLabel_, user_);
  region_ = Named(new QLineEdit(this), "PublishRegionEdit");
  region_->setPlaceholderText(Text(TextId::RegionFromHost));
  regionLabel_ = new QLabel(Text(TextId::RegionLabel), this);
  form->addRow(regionLabel_, region_);

  login_ = new QWidget(this);
  auto* loginLayout = new QVBoxLayout(login_);
  loginLayout->setContentsMargins(0, 0, 0, 0);
  agent_ = Named(new QRadioButton(Text(TextId::LoginAgent), login_), "PublishAgentRadio");
  useKeyFile_ = Named(new QRadioButton(Text(TextId::LoginKeyFile), login_), "PublishKeyFileRadio");
  password_ = Named(new QRadioButton(Text(TextId::LoginPassword), login_), "PublishPasswordRadio");
  auto* group = new QButtonGroup(login_);
  // One group, so exactly one login is checked; the agent is the start.
  for (QRadioButton* button : {agent_, useKeyFile_, password_}) group->addButton(button);
  agent_->setChecked(true);
  auto* keyRow = new QHBoxLayout;
  keyFile_ = Named(new QLineEdit(login_), "PublishKeyFileEdit");
  keyFile_->setMinimumWidth(keyFile_->fontMetrics().horizontalAdvance(QStringLiteral("~/.ssh/id_ed25519")) + 16);
  auto* browse = Named(new QPushButton(Text(TextId::BrowseKeyFile), login_), "PublishKeyFileButton");
  keyRow->addWidget(useKeyFile_);
  keyRow->addWidget(keyFile_, 1);
  keyRow->addWidget(browse);
  loginLayout->addWidget(agent_);
  loginLayout->addLayout(keyRow);
  loginLayout->addWidget(password_);
  loginLabel_ = new QLabel(Text(TextId::LoginLabel), this);
  form->addRow(loginLabel_, login_);

  folder_ = Named(new QLineEdit(this), "PublishFolderEdit");
  folderLabel_ = new QLabel(this);
  // The folder button reuses the key file's browse caption.
  folderBrowse_ = Named(new QPushButton(Text(TextId::BrowseKeyFile), this), "PublishFolderButton");
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(folderBrowse_);
  form->addRow(folderLabel_, folderRow);
  site_ = Named(new QLineEdit(this), "PublishSiteEdit");
  site_->setPlaceholderText(QStringLiteral("https://"));
  form->addRow(Text(TextId::SiteAddressLabel), site_);
  verify_ = Named(new QCheckBox(Text(TextId::VerifyBox), this), "PublishVerifyBox");
  // The checkbox takes a row with no label.
  form->addRow(QString(), verify_);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(Text(TextId::CancelCaption), QDialogButtonBox::RejectRole);
  QPushButton* publish = buttons->addButton(Text(TextId::PublishStart), QDialogButtonBox::AcceptRole);
  publish->setObjectName(QStringLiteral("PublishStartButton"));
  publish->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &TPublishDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Called on every kind change, also from SetTarget.
  connect(kind_, &QComboBox::currentIndexChanged, this, &TPublishDialog::KindChanged);
  connect(browse, &QPushButton::clicked, this, &TPublishDialog::ChooseKeyFile);
  connect(folderBrowse_, &QPushButton::clicked, this, [this] {
    // A dialog closed without a folder leaves the text as it was.
    if (const std::optional<QString> folder = dialogs_.ChooseFolder(this, folder_->text()))
      folder_->setText(*folder);
  });
  // Typing a key path picks the key file login by itself.
  connect(keyFile_, &QLineEdit::textEdited, this, [this] { useKeyFile_->setChecked(true); });
  // Once here so the rows match the first kind before any target is set.
  KindChanged();
  setMinimumWidth(520);
}

void TPublishDialog::SetTarget(const TPublishTarget& target) {
  // setCurrentIndex signals nothing when the kind does not change, so KindChanged is called again
  // at the end.
  kind_->setCurrentIndex(static_cast<int>(target.Kind));
  host_->setText(ToQString(target.Host));
  port_->setValue(target.Port);
  user_->setText(ToQString(target.User));
  folder_->setText(ToQString(target.Folder));
  site_->setText(ToQString(target.SiteAddress));
  (target.Login == TSshLogin::KeyFile    ? useKeyFile_
   : target.Login == TSshLogin::Password ? password_
                                         : agent_)
      ->setChecked(true);
  keyFile_->setText(ToQString(target.KeyFile));
  verify_->setChecked(target.Verify);
  region_->setText(ToQString(target.Region));
  KindChanged();
}

TPublishTarget TPublishDialog::Target() const {
  TPublishTarget target;
  target.Kind = static_cast<TPublishKind>(kind_->currentIndex());
  target.Host = ToBytes(host_->text().trimmed());
  target.Port = port_->value();
  target.User = ToBytes(user_->text().trimmed());
  target.Folder = ToBytes(folder_->text().trimmed());
  target.SiteAddress = ToBytes(site_->text().trimmed());
  // Key file wins over password, the agent is what is left.
  target.Login = useKeyFile_->isChecked() ? TSshLogin::KeyFile
                 : password_->isChecked() ? TSshLogin::Password
                                          : TSshLogin::Agent;
  target.KeyFile = ToBytes(keyFile_->text().trimmed());
  target.Verify = verify_->isChecked();
  // Region only for S3; other hidden fields keep what was typed in them.
  if (IsS3(target.Kind)) target.Region = ToBytes(region_->text().trimmed());
  return target;
}

// The checks run in order and the first miss is shown: an S3 target with no host and no access key
// reports the host.
void TPublishDialog::accept() {
  const TPublishTarget target = Target();
  const bool local = target.Kind == TPublishKind::Folder;
  int missing = 0;
  QWidget* where = nullptr;
  if (!local && target.Host.empty()) {
    missing = TextId::NeedHost;
    where = host_;
  } else if (local && (target.Folder.empty() || target.Folder.front() != '/')) {
    missing = TextId::NeedFolder;
    where = folder_;
  } else if (IsS3(target.Kind) && target.User.empty()) {
    missing = TextId::NeedAccessKey;
    where = user_;
  } else if (IsS3(target.Kind) && target.Folder.find_first_not_of('/') == std::string::npos) {
    missing = TextId::NeedBucket;
    where = folder_;
  } else if (target.Kind == TPublishKind::Sftp && target.Login == TSshLogin::KeyFile &&
             target.KeyFile.empty()) {
    missing = TextId::NeedKeyFile;
    where = keyFile_;
  }
  if (missing != 0) {
    dialogs_.Message(this, QMessageBox::Warning, ApplicationTitle(), Text(missing),
                     QMessageBox::Ok);
    where->setFocus();
    return;
  }
  QDialog::accept();
}

void TPublishDialog::KindChanged() {
  const auto kind = static_cast<TPublishKind>(kind_->currentIndex());
  const bool server = kind != TPublishKind::Folder;
  for (QWidget* widget : std::initializer_list<QWidget*>{hostLabel_, host_, portLabel_, port_,
                                                         userLabel_, user_})
    widget->setVisible(server);
  loginLabel_->setVisible(kind == TPublishKind::Sftp);
  login_->setVisible(kind == TPublishKind::Sftp);
  regionLabel_->setVisible(IsS3(kind));
  region_->setVisible(IsS3(kind));
  verify_->setVisible(server);
  // S3 calls its user an access key and its folder a bucket.
  userLabel_->setText(Text(IsS3(kind) ? TextId::AccessKeyLabel : TextId::UserLabel));
  folderLabel_->setText(Text(IsS3(kind) ? TextId::BucketLabel
                             : server   ? TextId::RemoteFolderLabel
                                        : TextId::LocalFolderLabel));
  // Browsing works only for a folder on this machine.
  folderBrowse_->setVisible(!server);
  // Hidden rows give their room back once the layout has taken the change.
  QTimer::singleShot(0, this, [this] {
    const QSize wanted = sizeHint();
    // The width never shrinks under the user; the height follows the hint, so hidden rows give up
    // their room.
    resize(std::max(width(), wanted.width()), wanted.height());
  });
}

void TPublishDialog::ChooseKeyFile() {
  TFileRequest request;
  request.caption = Text(TextId::LoginKeyFile);
  request.filter = QStringLiteral("*|*");
  request.fileName = keyFile_->text();
  const QString file = dialogs_.OpenFile(this, request);
  // An empty answer means the dialog was cancelled; the field and the login stay as they were.
  if (file.isEmpty()) return;
  keyFile_->setText(file);
  // A chosen key file also picks the key file login.
  useKeyFile_->setChecked(true);
}

}  // namespace zelvora
