#pragma once
// Runs the gallery check (and counts the published pictures that tell
// where they were taken) on a thread of its own, so the window stays responsive;
// reports progress and the result on the window's thread.

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "publish/GalleryCheck.h"

namespace zelvora {

class TGalleryCheckRunner : public QObject {
  Q_OBJECT
 public:
  explicit TGalleryCheckRunner(QObject* parent = nullptr);
  // Stops a check that is going and waits for its thread.
  ~TGalleryCheckRunner() override;

  // Checks folder; picturesWithPlace, counted by the run, is handed on with
  // the result. A check still going is stopped first; its reports are
  // dropped.
  void Start(const std::string& folder, int picturesWithPlace);
  // Stops the check and waits for its thread; nothing more is reported.
  void Stop();
  bool Active() const { return thread_ != nullptr; }

 signals:
  void Progress(int done, int total);
  void Finished(const zelvora::TGalleryCheckResult& result, int picturesWithPlace);

 private:
  std::unique_ptr<QThread> thread_;
  std::shared_ptr<std::atomic<bool>> stop_;
  int serial_ = 0;
};

}  // namespace zelvora
