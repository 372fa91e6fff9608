#pragma once
// Runs a publish on a worker thread for the window: the engine's progress
// comes to the window's thread as signals, its questions (the check's
// problems, files already there, a new host key, the password) are asked
// there while the worker waits. Freeze holds the worker at its next check
// point; Abort and the window's close stop it there, so the publish record
// keeps only what arrived.

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "upload/Publisher.h"
#include "upload/SftpTarget.h"
#include "upload/TargetAddress.h"
#include "upload/WebSettings.h"

class QThread;

namespace zelvora {

// Asked on the window's thread. A question given up because the window
// stops the publish is never asked.
class IPublishQuestions {
 public:
  virtual ~IPublishQuestions() = default;
  virtual bool PublishDespite(const TGalleryCheckResult& check) = 0;
  virtual bool ReplaceExisting(const std::vector<std::string>& paths) = 0;
  virtual bool AcceptNewHostKey(const std::string& host, const std::string& fingerprint) = 0;
  // nullopt: the user would not give one.
  virtual std::optional<std::string> Password() = 0;
};

struct TPublishJob {
  std::string GalleryFolder;
  TTargetAddress Address;
  TSshSettings Ssh;  // its questions are filled in by the controller
  TWebSettings Web;
  TPublishOptions Options;
};

class TPublishController : public QObject, private IPublishHost {
  Q_OBJECT
 public:
  explicit TPublishController(IPublishQuestions& questions, QObject* parent = nullptr);
  // Stops a publish that is still going and waits for the worker.
  ~TPublishController() override;

  // False when a publish is already going.
  bool Start(TPublishJob job);
  void Freeze();
  void Continue();
  void Abort();
  bool Active() const { return worker_ != nullptr; }
  // Stops the publish at its next check point and waits for the worker; a
  // question it waits on is given up.
  void StopAndWait();

 signals:
  // secondsLeft < 0: not known yet.
  void ProgressChanged(const zelvora::TPublishProgress& progress, int secondsLeft);
  // The frozen publish now waits, so Continue reaches it.
  void WaitingForUser();
  void WillRetry(const QString& message, int delayMs);
  void Finished(const zelvora::TPublishResult& result);

 private:
  struct TRequest {
    std::function<void()> Call;
    bool Done = false;
    bool GivenUp = false;
  };

  // IPublishHost, called on the worker.
  bool PublishDespite(const TGalleryCheckResult& check) override;
  bool ReplaceExisting(const std::vector<std::string>& paths) override;
  void Progress(const TPublishProgress& progress) override;
  void Retrying(const TTargetError& error, int delayMs) override;
  bool StopRequested() override;

  bool CallOnWindowThread(std::function<void()> call);
  void Serve(const std::shared_ptr<TRequest>& request);
  void WorkerEnded(int serial, const TPublishResult& result);
  void JoinWorker();

  IPublishQuestions& questions_;
  QThread* worker_ = nullptr;
  int serial_ = 0;  // counts the publishes; changes only while no worker exists
  std::atomic<bool> stop_{false};
  bool paused_ = false;  // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;  // guarded by mutex_: questions are given up
  std::mutex passwordMutex_;
  std::optional<std::string> password_;
  bool passwordAsked_ = false;
  std::string acceptedKey_;
  std::chrono::steady_clock::time_point started_, lastShown_;
};

}  // namespace zelvora
