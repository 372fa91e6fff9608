/*
 * Builds step 5's publish strip and drives one publish at a time through TPublishController.
 * OnPublishClick takes a target from the dialog, checks it, builds a TPublishJob and starts the
 * controller. The controller's signals come back to ShowProgress, the WillRetry lambda and End,
 * and its questions arrive through the private IPublishQuestions overrides, which ask the user in
 * modal boxes. The password state is reset at the start, filled by Password and settled in End,
 * which stores or forgets the keyring entry depending on whether the login was refused. While a
 * publish runs, Active() makes Offer and OnPublishClick do nothing.
 */
#include "app/steps/PublishPanel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ApplicationTitle.h"
#include "app/Dialogs.h"
#include "app/PublishDialog.h"
#include "app/TextConvert.h"
#include "app/WizardFrame.h"
#include "gallery/GallerySet.h"
#include "publish/GalleryCheck.h"
#include "texts/InterfaceTexts.h"
#include "texts/PublishTexts.h"
#include "upload/LocalTarget.h"
#include "upload/Targets.h"

namespace zelvora {

namespace {

// Looks up an interface text by its number and turns it into a QString for the widgets.
QString Text(int number) { return ToQString(InterfaceText(number)); }

// A list in a question is cut so that the box fits the screen.
constexpr std::size_t kListedAtMost = 15;

// Puts each line on its own row after a newline; past 15 lines the rest is summed up, so 20
// problems give 15 rows and then "... 5" with the word for more.
QString Listed(const std::vector<std::string>& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size() && i < kListedAtMost; ++i)
    text += QStringLiteral("\n") + ToQString(lines[i]);
  if (lines.size() > kListedAtMost)
    text += QStringLiteral("\n... %1 %2").arg(lines.size() - kListedAtMost).arg(Text(TextId::MoreWord));
  return text;
}

// "done / total unit", in kB below a megabyte, where "0.0 MB" would say nothing.
QString Amounts(std::int64_t done, std::int64_t total) {
  // The unit follows the total so both numbers share it: 2,500,000 of 3,000,000 bytes read "2.5 /
  // 3.0 MB", while 400 of 900,000 read "0 / 900 kB" with no decimals.
  const bool mega = total >= 1000000;
  const double unit = mega ? 1e6 : 1e3;
  return QStringLiteral("%1 / %2 %3")
      .arg(static_cast<double>(done) / unit, 0, 'f', mega ? 1 : 0)
      .arg(static_cast<double>(total) / unit, 0, 'f', mega ? 1 : 0)
      .arg(Text(mega ? TextId::MegabytesWord : TextId::KilobytesWord));
}

QString Duration(int seconds) {
  // Gives minutes and zero-padded seconds, so 125 seconds read "2:05"; minutes are not folded into
  // hours, so 3700 reads "61:40".
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The controller gets this panel as its IPublishQuestions, so its questions are answered by the
// overrides below; openLink_ starts as the desktop's URL opener.
TPublishPanel::TPublishPanel(TWizardContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      controller_(std::make_unique<TPublishController>(static_cast<IPublishQuestions&>(*this))),
      openLink_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
  setObjectName(QStringLiteral("PublishPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  button_ = new QPushButton(Text(TextId::PublishCaption), this);
  button_->setObjectName(QStringLiteral("PublishButton"));
  // A language loaded later names them anew.
  button_->setProperty("tag", TextId::PublishCaption);
  row->addWidget(button_);
  row->addStretch(1);
  layout->addLayout(row);
  label_ = new QLabel(Text(TextId::PublishingLabel), this);
  label_->setProperty("tag", TextId::PublishingLabel);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("PublishProgressBar"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  label_->setBuddy(bar_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("PublishStatusLabel"));
  status_->setWordWrap(true);
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("PublishResultLabel"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // The label, bar, status and result start hidden; OnPublishClick shows the first three and End
  // shows the result.
  for (QWidget* widget : std::initializer_list<QWidget*>{label_, bar_, status_, result_}) {
    layout->addWidget(widget);
    widget->hide();
  }
  button_->hide();
  connect(button_, &QPushButton::clicked, this, &TPublishPanel::OnPublishClick);
  // Links in the result go through openLink_, so SetLinkOpener can replace the browser.
  connect(result_, &QLabel::linkActivated, this,
          [this](const QString& link) { openLink_(QUrl(link)); });
  connect(controller_.get(), &TPublishController::ProgressChanged, this,
          &TPublishPanel::ShowProgress);
  connect(controller_.get(), &TPublishController::WaitingForUser, this,
          &TPublishPanel::WaitingForUser);
  // A retry notice replaces the status line until the next progress report, or End, puts the
  // progress text back.
  connect(controller_.get(), &TPublishController::WillRetry, this,
          [this](const QString& message, int) {
            status_->setText(Text(TextId::TryingAgain) + QLatin1Char(' ') + message);
          });
  connect(controller_.get(), &TPublishController::Finished, this, &TPublishPanel::End);
}

TPublishPanel::~TPublishPanel() = default;

void TPublishPanel::Offer(bool offered) {
  // While a publish runs, its widgets stay as they are whatever is offered.
  if (Active()) return;
  button_->setVisible(offered);
  if (!offered)
    for (QWidget* widget : std::initializer_list<QWidget*>{label_, bar_, status_, result_})
      widget->hide();
}

void TPublishPanel::OnPublishClick() {
  if (Active()) return;
  // The output folder names both what is published and whose saved target the dialog starts from;
  // when none is saved, a fresh target takes its site address from the options.
  const std::string& gallery = context_.options.OutputFolder;
  TPublishDialog dialog(context_.dialogs, window());
  if (const std::optional<TPublishTarget> known = LoadPublishTarget(context_.store, gallery)) {
    dialog.SetTarget(*known);
  } else {
    TPublishTarget fresh;
    fresh.SiteAddress = context_.options.SiteAddress;
    dialog.SetTarget(fresh);
  }
  if (context_.dialogs.ExecDialog(dialog) != QDialog::Accepted) return;
  target_ = dialog.Target();
  // The target is saved as soon as the dialog is accepted, before any of the checks below, so even
  // a target refused here comes back next time.
  SavePublishTarget(context_.store, gallery, target_);
  // A folder target lying inside the gallery is refused with a warning, and nothing starts.
  if (target_.Kind == TPublishKind::Folder && FolderWithinGallery(target_.Folder, gallery)) {
    context_.dialogs.Message(window(), QMessageBox::Warning, ApplicationTitle(),
                             Text(TextId::FolderInGallery), QMessageBox::Ok);
    return;
  }

  std::string error;
  // The target's URL must parse into an address; otherwise the parser's error text is shown under
  // the failure message and nothing starts.
  const std::optional<TTargetAddress> address = ParseTargetAddress(TargetUrl(target_), error);
  if (!address) {
    context_.dialogs.Message(window(), QMessageBox::Critical, ApplicationTitle(),
                             Text(TextId::PublishFailed) + QLatin1Char('\n') + ToQString(error),
                             QMessageBox::Ok);
    return;
  }
  // Kinds that send in clear text need a yes first, with a separate warning text for S3.
  if (InClearText(target_.Kind) &&
      !AskBeforeReplacing(context_.dialogs, window(), ApplicationTitle(),
                          Text(IsS3(target_.Kind) ? TextId::ClearTextWarningS3
                                                  : TextId::ClearTextWarning)))
    return;

  TPublishJob job;
  job.GalleryFolder = gallery;
  job.Address = *address;
  // A key file is passed only for SFTP set to key-file login; other logins leave the identity
  // empty.
  if (target_.Kind == TPublishKind::Sftp && target_.Login == TSshLogin::KeyFile)
    job.Ssh.Identity = target_.KeyFile;
  job.Ssh.KnownHosts = knownHosts_;
  job.Web.CaFile = caFile_;
  job.Web.Region = target_.Region;
  job.Options.Verify = target_.Verify;
  // The number of connections is chosen from the address's scheme alone.
  job.Options.Connections = UsualConnections(address->Scheme);
  // One password per login, whichever folder of the server a gallery goes to.
  TTargetAddress login = *address;
  login.Path.clear();
  login.Absolute = true;
  passwordKey_ = ToQString(login.RecordKey());
  // who_ reads "user@host", or just the host when the address has no user; it goes into the
  // password prompt.
  who_ = ToQString((address->User.empty() ? std::string() : address->User + "@") + address->Host);
  // Password state from an earlier publish is reset, so End acts only on what this run read or
  // typed.
  typedPassword_.reset();
  passwordFromKeyring_ = false;

  result_->hide();
  progressText_.clear();
  status_->clear();
  // A 0..1 range at 0 shows an empty bar until the first progress report switches to the
  // thousandths scale.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  for (QWidget* widget : std::initializer_list<QWidget*>{label_, bar_, status_}) widget->show();
  // While running, the panel's button and Prev are off, Next serves as the freeze button and Abort
  // is hidden; End restores them.
  button_->setEnabled(false);
  IWizardFrame& frame = context_.frame;
  frame.SetPrevEnabled(false);
  frame.SetNextButtonMode(TNextMode::Freeze);
  frame.SetNextEnabled(true);
  frame.SetAbortVisible(false);
  // The job is moved into the controller, and Started is emitted once the start call has returned.
  controller_->Start(std::move(job));
  emit Started();
}

void TPublishPanel::Freeze() { controller_->Freeze(); }

void TPublishPanel::Continue() {
  // Puts Next back into freeze mode before resuming, matching the state that OnPublishClick set.
  context_.frame.SetNextButtonMode(TNextMode::Freeze);
  context_.frame.SetAbortVisible(false);
  controller_->Continue();
}

void TPublishPanel::Abort() {
  controller_->Abort();
  // The end shows once the worker has left the publisher.
  context_.frame.SetNextEnabled(false);
  context_.frame.SetAbortVisible(false);
}

void TPublishPanel::StopAndWait() { controller_->StopAndWait(); }

void TPublishPanel::ShowProgress(const TPublishProgress& progress, int secondsLeft) {
  // Bytes make the bar: one large video weighs more than many pages.
  constexpr std::int64_t kScale = 1000;
  // A zero byte total is raised to one so the division stays defined. Once every file is done the
  // bar is full whatever the bytes say; otherwise 500 of 2000 bytes shows 250 of 1000.
  const std::int64_t total = std::max<std::int64_t>(progress.BytesTotal, 1);
  bar_->setRange(0, static_cast<int>(kScale));
  bar_->setValue(progress.FilesDone == progress.FilesTotal
                     ? static_cast<int>(kScale)
                     : static_cast<int>(progress.BytesDone * kScale / total));
  QString text = QStringLiteral("%1 / %2 %3    ")
                     .arg(progress.FilesDone)
                     .arg(progress.FilesTotal)
                     .arg(Text(TextId::FilesWord)) +
                 Amounts(progress.BytesDone, progress.BytesTotal);
  // The time left is added only when the controller gives a non-negative estimate and files
  // remain.
  if (secondsLeft >= 0 && progress.FilesDone < progress.FilesTotal)
    text += QStringLiteral("    ") + Text(TextId::TimeLeftWord) + QLatin1Char(' ') +
            Duration(secondsLeft);
  // Kept so that End can restore this line after a retry notice has replaced it.
  progressText_ = text;
  status_->setText(text);
}

void TPublishPanel::End(const TPublishResult& result) {
  // A password typed for a publish that got in is kept for the next; one
  // from the keyring that no longer logs in is forgotten.
  const bool loginRefused = result.Error.Kind == TTargetFailure::Login;
  // The write's result becomes keyringReachable_, so a failed write stops later keyring reads and
  // writes for this panel.
  if (typedPassword_ && !loginRefused && keyringReachable_)
    keyringReachable_ = keyring_.Write(passwordKey_, ToQString(*typedPassword_));
  if (passwordFromKeyring_ && loginRefused) keyring_.Forget(passwordKey_);
  typedPassword_.reset();

  // A retry said on the way is over now.
  status_->setText(progressText_);
  QString text;
  switch (result.Outcome) {
    case TPublishOutcome::Done: {
      bar_->setRange(0, 1);
      bar_->setValue(1);
      // Done with no file sent or removed reads as nothing changed.
      text = Text(result.FilesSent + result.FilesRemoved == 0 ? TextId::NothingChanged
                                                               : TextId::PublishDone);
      const QUrl site(ToQString(target_.SiteAddress));
      // Only an http or https site address becomes a link; the text is then HTML, so every piece
      // is escaped and the href uses the fully encoded form.
      if (site.isValid() && (site.scheme() == QLatin1String("https") ||
                             site.scheme() == QLatin1String("http"))) {
        const QString address = site.toString(QUrl::FullyEncoded);
        text = text.toHtmlEscaped() + QStringLiteral("<br>") +
               Text(TextId::PublishedAt).toHtmlEscaped() + QStringLiteral(" <a href=\"%1\">%2</a>")
                                                            .arg(address.toHtmlEscaped(),
                                                                 site.toDisplayString().toHtmlEscaped());
      }
      break;
    }
    case TPublishOutcome::Stopped:
    case TPublishOutcome::CheckFailed:
    case TPublishOutcome::Refused:
      text = Text(TextId::PublishStopped);
      break;
    default:
      text = Text(TextId::PublishFailed) + QLatin1Char(' ') + ToQString(result.Error.Message);
      break;
  }
  // Rich text is used only for Done, the one case that built escaped HTML; error messages stay
  // plain so their characters show as they are.
  result_->setTextFormat(result.Outcome == TPublishOutcome::Done ? Qt::RichText : Qt::PlainText);
  result_->setText(text);
  result_->show();
  button_->setEnabled(true);
  IWizardFrame& frame = context_.frame;
  frame.SetNextButtonMode(TNextMode::ShowMe);
  frame.SetPrevEnabled(true);
  frame.SetNextEnabled(true);
  frame.SetAbortVisible(false);
  frame.FocusNextButton();
  // Only real failures also get a message box; stopped, failed-check and refused outcomes end
  // quietly with the stopped text.
  if (result.Outcome != TPublishOutcome::Done && result.Outcome != TPublishOutcome::Stopped &&
      result.Outcome != TPublishOutcome::CheckFailed && result.Outcome != TPublishOutcome::Refused)
    context_.dialogs.Message(window(), QMessageBox::Critical, ApplicationTitle(), text,
                             QMessageBox::Ok);
  emit Ended(result.Outcome);
}

bool TPublishPanel::Ask(const QString& text) {
  return AskBeforeReplacing(context_.dialogs, window(), ApplicationTitle(), text);
}

bool TPublishPanel::PublishDespite(const TGalleryCheckResult& check) {
  std::vector<std::string> lines;
  // Each gallery problem becomes one described line, cut short by Listed, between the question's
  // two texts.
  for (const TGalleryProblem& problem : check.Problems) lines.push_back(DescribeProblem(problem));
  return Ask(Text(TextId::PublishDespiteProblems) + Listed(lines) + QStringLiteral("\n\n") +
             Text(TextId::PublishAllTheSame));
}

bool TPublishPanel::ReplaceExisting(const std::vector<std::string>& paths) {
  return Ask(Text(TextId::FilesAlreadyThere) + Listed(paths) + QStringLiteral("\n\n") +
             Text(TextId::ReplaceThem));
}

bool TPublishPanel::AcceptNewHostKey(const std::string& host, const std::string& fingerprint) {
  return Ask(Text(TextId::NewHostKey) + QStringLiteral("\n\n") + ToQString(host) +
             QStringLiteral("\n") + ToQString(fingerprint) + QStringLiteral("\n\n") +
             Text(TextId::RememberHostKey));
}

// A stored password is used first and marked as coming from the keyring, so End forgets it if the
// login is refused; an unreachable keyring is noted and not read again.
std::optional<std::string> TPublishPanel::Password() {
  if (keyringReachable_) {
    QString kept;
    switch (keyring_.Read(passwordKey_, kept)) {
      case TPasswordKeyring::TState::Found:
        passwordFromKeyring_ = true;
        return ToBytes(kept);
      case TPasswordKeyring::TState::Missing:
        break;
      case TPasswordKeyring::TState::Unreachable:
        keyringReachable_ = false;
        break;
    }
  }
  // toldNoKeyring_ keeps the no-keyring notice to a single showing.
  if (!keyringReachable_ && !toldNoKeyring_) {
    toldNoKeyring_ = true;
    context_.dialogs.Message(window(), QMessageBox::Information, ApplicationTitle(),
                             Text(TextId::NoKeyring), QMessageBox::Ok);
  }
  QInputDialog dialog(window());
  dialog.setObjectName(QStringLiteral("PasswordDialog"));
  dialog.setWindowTitle(ApplicationTitle());
  dialog.setLabelText(Text(IsS3(target_.Kind) ? TextId::SecretKeyFor : TextId::PasswordFor) +
                      QLatin1Char(' ') + who_);
  dialog.setTextEchoMode(QLineEdit::Password);
  // Cancel returns nullopt; a typed password is kept in typedPassword_ so End can store it after a
  // login that was not refused.
  if (context_.dialogs.ExecDialog(dialog) != QDialog::Accepted) return std::nullopt;
  typedPassword_ = ToBytes(dialog.textValue());
  return typedPassword_;
}

}  // namespace zelvora
