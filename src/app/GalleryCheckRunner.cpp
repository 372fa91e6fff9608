#include "app/GalleryCheckRunner.h"

#include "publish/IndexVouch.h"

namespace zelvora {

TGalleryCheckRunner::TGalleryCheckRunner(QObject* parent) : QObject(parent) {
  qRegisterMetaType<zelvora::TGalleryCheckResult>("zelvora::TGalleryCheckResult");
}

TGalleryCheckRunner::~TGalleryCheckRunner() { Stop(); }

void TGalleryCheckRunner::Stop() {
  if (!thread_) return;
  stop_->store(true);
  thread_->wait();
  thread_.reset();
  ++serial_;  // what the stopped check queued before it ended is dropped
}

void TGalleryCheckRunner::Start(const std::string& folder, int picturesWithPlace) {
  Stop();
  stop_ = std::make_shared<std::atomic<bool>>(false);
  const int serial = ++serial_;
  auto stop = stop_;
  // Reports travel as queued calls and count only when they belong to the
  // check going now.
  auto report = [this, serial](auto call) {
    QMetaObject::invokeMethod(
        this, [this, serial, call] { if (serial == serial_) call(); }, Qt::QueuedConnection);
  };
  thread_.reset(QThread::create([folder, picturesWithPlace, stop, report, this] {
    // What the gallery index vouches for is not decoded again.
    TIndexVouch index(folder);
    TGalleryCheckResult result = CheckGallery(folder, [&](int done, int total) {
      report([this, done, total] { emit Progress(done, total); });
      return !stop->load();
    }, 0, index.Vouch());
    report([this, result = std::move(result), picturesWithPlace] {
      thread_->wait();
      thread_.reset();
      emit Finished(result, picturesWithPlace);
    });
  }));
  thread_->start();
}

}  // namespace zelvora
