#pragma once
// Runs the Create engine on a worker thread for the window. The engine
// blocks at its check points on the worker; everything it shows (the bars,
// its state, message boxes, the overwrite question) is brought to the
// window's thread. Freeze, Continue and Abort go straight to the engine,
// whose flags are safe to set from here.

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "generation/GenerationRun.h"
#include "generation/RunFileSystem.h"
#include "generation/RunHost.h"

class QThread;
class QWidget;

namespace zelvora {

class IDialogs;
class TGallerySet;
class TImageGalleryList;

class TRunController : public QObject, private IRunHost {
  Q_OBJECT
 public:
  // Dialogs are shown over dialogParent. Without a file system the run
  // writes through the platform's own.
  TRunController(IDialogs& dialogs, QWidget* dialogParent,
                 IRunFileSystem* fileSystem = nullptr, QObject* parent = nullptr);
  // Stops a run that is still going and waits for the worker.
  ~TRunController() override;

  // The file system the next run writes through (tests make it fail).
  // Ignored while a run is going.
  void SetFileSystem(IRunFileSystem& fileSystem);

  // Starts a run on the worker thread. The list and the option set must
  // stay untouched by anyone else until Finished. False when a run is
  // already going.
  bool Start(TImageGalleryList& list, TGallerySet& options, const TGenerationParams& params);

  void Freeze();
  void Continue();
  void Abort();

  // True from Start until Finished has been emitted (also while paused).
  bool Active() const { return worker_ != nullptr; }
  // Aborts the run and waits until the worker has left the engine. A
  // question the worker is waiting on is given up (answered as closed), so
  // this never waits on a box the user no longer sees.
  void StopAndWait();

  // Full path of the start page of the last gallery written; kept across runs.
  std::string GalleryStartPage() const { return galleryStartPage_; }
  // Files of earlier runs the last finished run left or removed.
  int StaleFilesLeft() const { return staleLeft_; }
  int StaleFilesRemoved() const { return staleRemoved_; }
  // Why the last run could not use the gallery index; empty when it could.
  std::string IndexNote() const { return indexNote_; }
  // What the last run made of albums (TGenerationRun::AlbumsMade and its kin).
  int AlbumsMade() const { return albumsMade_; }
  int PicturesMade() const { return picturesMade_; }
  int FilesWritten() const { return filesWritten_; }
  const std::vector<std::string>& AlbumNotes() const { return albumNotes_; }
  // How many published pictures of the last finished run tell where they
  // were taken (TGenerationRun::PublishedWithPlace); -1 when not counted.
  int PublishedWithPlace() const { return publishedWithPlace_; }
  // Their paths, in the order the run met them.
  const std::vector<std::string>& PublishedWithPlacePaths() const { return placePaths_; }

 signals:
  // All on the window's thread, in the order the engine reported them.
  void ProgressChanged(zelvora::TProgressBar bar, int position, int maximum);
  void RunStateChanged(zelvora::TRunState state);
  // The run's status line (a video's time left); empty clears it.
  void StatusChanged(const QString& text);
  // The paused run now waits at its check point, so Continue reaches it.
  // Comes after RunStateChanged(Paused); until then a Continue could be
  // undone by the run pausing just after it.
  void WaitingForUser();
  void Finished(zelvora::TRunOutcome outcome);

 private:
  // A call the worker hands to the window's thread and waits for.
  struct TRequest {
    std::function<void()> Call;
    bool Done = false;
    bool GivenUp = false;
  };

  // IRunHost, called on the worker.
  void SetProgress(TProgressBar bar, int position, int maximum) override;
  void ProcessEvents(bool waiting) override;
  void SetRunState(TRunState state) override;
  void SetStatus(const std::string& text) override;
  void ShowMessage(TRunMessage kind, const std::string& caption,
                   const std::string& text) override;
  TOverwriteReply AskOverwrite(const std::string& path, const std::string& caption,
                               const std::string& text) override;
  bool ConfirmReplaceFiles(const std::vector<std::string>& paths, const std::string& caption,
                           const std::string& text) override;

  // Runs call on the window's thread and waits for it; false when it was
  // given up because the window is stopping the run.
  bool CallOnWindowThread(std::function<void()> call);
  void Serve(const std::shared_ptr<TRequest>& request);
  void WorkerEnded(int serial, TRunOutcome outcome);
  // True for a report of the run going now, not of one already joined.
  bool Current(int serial) const { return worker_ && serial == runSerial_; }
  void JoinWorker();

  IDialogs& dialogs_;
  QPointer<QWidget> dialogParent_;
  TRealFileSystem realFileSystem_;
  IRunFileSystem* fileSystem_;
  std::unique_ptr<TGenerationRun> run_;
  QThread* worker_ = nullptr;
  // Counts the runs; the worker reads it, and it changes only while no
  // worker exists.
  int runSerial_ = 0;
  // Worker only: a pause was reported and its wait not yet.
  bool pauseAnnounced_ = false;
  std::string galleryStartPage_;
  int staleLeft_ = 0, staleRemoved_ = 0;
  std::string indexNote_;
  int albumsMade_ = 0, picturesMade_ = 0, filesWritten_ = 0;
  std::vector<std::string> albumNotes_;
  int publishedWithPlace_ = -1;
  std::vector<std::string> placePaths_;

  std::mutex requestMutex_;
  std::condition_variable requestDone_;
  bool stopping_ = false;  // guarded by requestMutex_
};

}  // namespace zelvora
