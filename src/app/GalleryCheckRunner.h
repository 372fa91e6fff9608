#pragma once
// Runs the gallery check (and counts the published pictures that tell
// where they were taken) on a thread of its own, so the window stays responsive;
// reports progress and the result on the window's thread.

#include <QObject>
#include <QStringList>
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

  // The published files a run names with their reasons, at most.
  static constexpr std::size_t kNamedPlaceFiles = 20;

  // Checks folder; picturesWithPlace, counted by the run, is handed on with
  // the result, and the first of placePaths (the files the run counted) as
  // "path: why it tells a place", paths inside folder relative to it. A
  // check still going is stopped first; its reports are dropped.
  void Start(const std::string& folder, int picturesWithPlace,
             std::vector<std::string> placePaths = {}, bool removalAsked = false);
  // Stops the check and waits for its thread; nothing more is reported.
  void Stop();
  bool Active() const { return thread_ != nullptr; }

 signals:
  void Progress(int done, int total);
  void Finished(const zelvora::TGalleryCheckResult& result, int picturesWithPlace,
                const QStringList& namedPlaceFiles);

 private:
  std::unique_ptr<QThread> thread_;
  std::shared_ptr<std::atomic<bool>> stop_;
  int serial_ = 0;
};

}  // namespace zelvora
