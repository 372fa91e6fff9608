#include "app/GalleryCheckRunner.h"

#include "app/TextConvert.h"
#include "publish/IndexVouch.h"
#include "publish/LocationSummary.h"
#include "util/PathUtils.h"

namespace zelvora {

namespace {

// Reads every file named, so it runs with the check, off the window's thread.
QStringList NamePlaceFiles(const std::string& folder, const std::vector<std::string>& paths,
                           bool removalAsked, const std::atomic<bool>& stop) {
  const std::string inside = IncludeTrailingBackslash(folder);
  QStringList lines;
  for (std::size_t i = 0; i < paths.size() && i < TGalleryCheckRunner::kNamedPlaceFiles; ++i) {
    if (stop.load()) break;
    const std::string& path = paths[i];
    const std::string shown = path.starts_with(inside) ? path.substr(inside.size()) : path;
    lines << ToQString(shown + ": " + PlaceReason(path, removalAsked));
  }
  return lines;
}

}  // namespace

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

void TGalleryCheckRunner::Start(const std::string& folder, int picturesWithPlace,
                                std::vector<std::string> placePaths, bool removalAsked) {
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
  thread_.reset(QThread::create([folder, picturesWithPlace, placePaths = std::move(placePaths),
                                 removalAsked, stop, report, this] {
    // What the gallery index vouches for is not decoded again.
    TIndexVouch index(folder);
    TGalleryCheckResult result = CheckGallery(folder, [&](int done, int total) {
      report([this, done, total] { emit Progress(done, total); });
      return !stop->load();
    }, 0, index.Vouch());
    QStringList named = NamePlaceFiles(folder, placePaths, removalAsked, *stop);
    report([this, result = std::move(result), picturesWithPlace, named = std::move(named)] {
      thread_->wait();
      thread_.reset();
      emit Finished(result, picturesWithPlace, named);
    });
  }));
  thread_->start();
}

}  // namespace zelvora
