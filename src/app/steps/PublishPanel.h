#pragma once
// The publish part of step 5: the Publish button, the target dialog it
// opens, the questions of a publish and its progress in files and bytes
// with the time left, and at the end the gallery's public address as a
// link. The publish itself works on a worker thread (TPublishController).

#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/PasswordKeyring.h"
#include "app/PublishController.h"
#include "app/PublishTarget.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace zelvora {

struct TWizardContext;

class TPublishPanel : public QWidget, private IPublishQuestions {
  Q_OBJECT
 public:
  using TLinkOpener = std::function<bool(const QUrl& url)>;

  TPublishPanel(TWizardContext& context, QWidget* parent = nullptr);
  ~TPublishPanel() override;

  // The Publish button is offered once a gallery was made.
  void Offer(bool offered);
  // Opens the target dialog for the gallery in the output folder and, when
  // the user says Publish, starts.
  void OnPublishClick();
  void Freeze();
  void Continue();
  void Abort();
  bool Active() const { return controller_->Active(); }
  void StopAndWait();

  // How the public address is opened (the desktop's browser by default).
  void SetLinkOpener(TLinkOpener opener) { openLink_ = std::move(opener); }
  // Where SFTP host keys are looked up and remembered (default:
  // ~/.ssh/known_hosts), and the certificates to trust for TLS (default:
  // the system's).
  void SetKnownHostsFile(const std::string& file) { knownHosts_ = file; }
  void SetCaFile(const std::string& file) { caFile_ = file; }

 signals:
  void Started();
  // A frozen publish now waits, so Continue reaches it.
  void WaitingForUser();
  void Ended(zelvora::TPublishOutcome outcome);

 private:
  // IPublishQuestions, on the window's thread.
  bool PublishDespite(const TGalleryCheckResult& check) override;
  bool ReplaceExisting(const std::vector<std::string>& paths) override;
  bool AcceptNewHostKey(const std::string& host, const std::string& fingerprint) override;
  std::optional<std::string> Password() override;

  void ShowProgress(const TPublishProgress& progress, int secondsLeft);
  void End(const TPublishResult& result);
  bool Ask(const QString& text);

  TWizardContext& context_;
  std::unique_ptr<TPublishController> controller_;
  TPasswordKeyring keyring_;
  QPushButton* button_;
  QLabel* label_;
  QProgressBar* bar_;
  QLabel* status_;
  QString progressText_;  // what the status line says of the files and bytes
  QLabel* result_;
  TLinkOpener openLink_;
  std::string knownHosts_, caFile_;

  // Of the publish going on.
  TPublishTarget target_;
  QString passwordKey_, who_;  // the keyring's name for the login; "user@host"
  std::optional<std::string> typedPassword_;
  bool passwordFromKeyring_ = false;
  bool keyringReachable_ = true;
  bool toldNoKeyring_ = false;  // said once in the program's life
};

}  // namespace zelvora
