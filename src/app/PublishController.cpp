/*
 * Runs a publish between the window's thread and a QThread worker. Start wires the job's host key
 * and password questions to the window; the worker then builds the target, runs PublishGallery
 * with the controller as its host, and queues WorkerEnded back. Each question goes through
 * CallOnWindowThread, which queues Serve and blocks the worker on changed_ until the answer is in
 * or stopping_ is set. Freeze, Continue, Abort and StopAndWait change paused_, stop_ and stopping_
 * under mutex_ and wake the same condition, and serial_ tells the current worker's end from an
 * older one.
 */
#include "app/PublishController.h"

#include <QThread>

#include "app/TextConvert.h"
#include "upload/Targets.h"

namespace zelvora {

namespace {

// The bar moves often enough to look alive, not so often that the window
// spends its time drawing it.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

TPublishController::TPublishController(IPublishQuestions& questions, QObject* parent)
    : QObject(parent), questions_(questions) {
  // Needed so these structs can travel in the queued signals below.
  qRegisterMetaType<zelvora::TPublishProgress>("zelvora::TPublishProgress");
  qRegisterMetaType<zelvora::TPublishResult>("zelvora::TPublishResult");
}

TPublishController::~TPublishController() { StopAndWait(); }

bool TPublishController::Start(TPublishJob job) {
  if (worker_) return false;
  stop_ = false;
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
    stopping_ = false;
  }
  // A new publish asks for the password and the host key again, and its rate clock starts over.
  password_.reset();
  passwordAsked_ = false;
  acceptedKey_.clear();
  started_ = {};
  lastShown_ = {};

  // The first connection asks; more connections take its answers.
  job.Ssh.AcceptNewKey = [this](const std::string& host, const std::string& fingerprint) {
    // The answer is shared because a question can still be open on the window's thread after the
    // worker has given up and returned; given up, it stays false and the key is refused.
    auto yes = std::make_shared<bool>(false);
    CallOnWindowThread([this, yes, host, fingerprint] {
      *yes = questions_.AcceptNewHostKey(host, fingerprint);
    });
    // Later connections get this key pinned, so the user is asked only once.
    if (*yes) acceptedKey_ = fingerprint;
    return *yes;
  };
  job.Ssh.Password = [this]() -> std::optional<std::string> {
    // Connections asking at once get one question: the first asks, the rest take its answer,
    // nullopt included.
    const std::lock_guard lock(passwordMutex_);
    if (!passwordAsked_) {
      passwordAsked_ = true;
      auto answer = std::make_shared<std::optional<std::string>>();
      CallOnWindowThread([this, answer] { *answer = questions_.Password(); });
      password_ = *answer;
    }
    return password_;
  };
  // Web and SSH share one password and one question.
  job.Web.Password = job.Ssh.Password;
  const int serial = ++serial_;
  worker_ = QThread::create([this, serial, job = std::move(job)]() mutable {
    TPublishOptions options = job.Options;
    // The job is captured by reference; it lives in this thread's lambda for the whole of
    // PublishGallery. Extra connections never ask about a host key.
    options.MoreConnections = [this, &job]() -> std::unique_ptr<ITarget> {
      TSshSettings more = job.Ssh;
      more.AcceptNewKey = nullptr;
      if (!acceptedKey_.empty()) more.HostKey = acceptedKey_;
      return MakeTarget(job.Address, more, job.Web);
    };
    std::unique_ptr<ITarget> target = MakeTarget(job.Address, job.Ssh, job.Web);
    const TPublishResult result =
        PublishGallery(job.GalleryFolder, *target, job.Address.RecordKey(), *this, options);
    // WorkerEnded runs on the window's thread, where the worker can be joined.
    QMetaObject::invokeMethod(this, [this, serial, result] { WorkerEnded(serial, result); },
                              Qt::QueuedConnection);
  });
  worker_->setObjectName(QStringLiteral("Publish"));
  worker_->start();
  return true;
}

void TPublishController::Freeze() {
  const std::lock_guard lock(mutex_);
  paused_ = true;
}

void TPublishController::Continue() {
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void TPublishController::Abort() {
  stop_ = true;
  // Wakes a frozen worker so it sees stop_ at once.
  Continue();
}

void TPublishController::StopAndWait() {
  if (!worker_) return;
  stop_ = true;
  {
    const std::lock_guard lock(mutex_);
    paused_ = false;
    // stopping_ also gives up a question the worker waits on, so the join below cannot hang on a
    // dialog.
    stopping_ = true;
  }
  changed_.notify_all();
  JoinWorker();
}

void TPublishController::JoinWorker() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
}

void TPublishController::WorkerEnded(int serial, const TPublishResult& result) {
  // Already joined when the window stopped the publish itself.
  if (!worker_ || serial != serial_) return;
  JoinWorker();
  emit Finished(result);
}

// ---- the host, called on the worker ----

bool TPublishController::PublishDespite(const TGalleryCheckResult& check) {
  auto yes = std::make_shared<bool>(false);
  CallOnWindowThread([this, yes, check] { *yes = questions_.PublishDespite(check); });
  return *yes;
}

bool TPublishController::ReplaceExisting(const std::vector<std::string>& paths) {
  auto yes = std::make_shared<bool>(false);
  CallOnWindowThread([this, yes, paths] { *yes = questions_.ReplaceExisting(paths); });
  return *yes;
}

void TPublishController::Progress(const TPublishProgress& progress) {
  const auto now = std::chrono::steady_clock::now();
  // The rate counts from the first bytes sent: the check before is no part of it.
  if (started_ == std::chrono::steady_clock::time_point{}) started_ = now;
  const bool last = progress.FilesDone == progress.FilesTotal;
  // The last update always passes, so the window never stays short of the end.
  if (!last && now - lastShown_ < kProgressInterval) return;
  lastShown_ = now;
  int secondsLeft = -1;
  const double seconds = std::chrono::duration<double>(now - started_).count();
  // A guess from the first second on, when the rate means something.
  if (progress.BytesDone > 0 && seconds >= 1)
    secondsLeft = static_cast<int>(seconds *
                                   static_cast<double>(progress.BytesTotal - progress.BytesDone) /
                                   static_cast<double>(progress.BytesDone) + 0.5);
  QMetaObject::invokeMethod(
      this, [this, progress, secondsLeft] { emit ProgressChanged(progress, secondsLeft); },
      Qt::QueuedConnection);
}

void TPublishController::Retrying(const TTargetError& error, int delayMs) {
  QMetaObject::invokeMethod(
      this, [this, message = ToQString(error.Message), delayMs] { emit WillRetry(message, delayMs); },
      Qt::QueuedConnection);
}

bool TPublishController::StopRequested() {
  std::unique_lock lock(mutex_);
  // WaitingForUser comes only once the worker really holds here.
  if (paused_ && !stop_) {
    QMetaObject::invokeMethod(this, [this] { emit WaitingForUser(); }, Qt::QueuedConnection);
    changed_.wait(lock, [this] { return !paused_ || stop_; });
  }
  return stop_;
}

bool TPublishController::CallOnWindowThread(std::function<void()> call) {
  auto request = std::make_shared<TRequest>();
  request->Call = std::move(call);
  std::unique_lock lock(mutex_);
  // After a stop no question is queued; callers keep their defaults, false or nullopt.
  if (stopping_) return false;
  QMetaObject::invokeMethod(this, [this, request] { Serve(request); }, Qt::QueuedConnection);
  changed_.wait(lock, [&] { return request->Done || stopping_; });
  // Marked so a Serve that runs later does not ask.
  if (!request->Done) request->GivenUp = true;
  return request->Done;
}

void TPublishController::Serve(const std::shared_ptr<TRequest>& request) {
  {
    const std::lock_guard lock(mutex_);
    if (request->GivenUp || stopping_) return;
  }
  // Called without the lock: a dialog's own event loop may run StopAndWait or Freeze, which take
  // mutex_.
  request->Call();
  {
    const std::lock_guard lock(mutex_);
    request->Done = true;
  }
  changed_.notify_all();
}

}  // namespace zelvora
