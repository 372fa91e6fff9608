#pragma once
// Step 1's preview box: the picture fitted on white and its size below.
// A picture is shown a moment after it was asked for, so running through a
// list with the arrow keys decodes only where the user stops; decoding runs
// off the window's thread.

#include <QObject>
#include <QSize>
#include <string>

class QAbstractButton;
class QImage;
class QLabel;
class QTimer;

namespace zelvora {

class TPreviewLoader;

class TPicturePreview : public QObject {
  Q_OBJECT
 public:
  // image shows the picture, sizes its size; nothing is decoded while
  // enabled is unticked.
  TPicturePreview(QLabel* image, QLabel* sizes, QAbstractButton* enabled, QObject* parent);

  // Shows path after the short delay; an empty path blanks the box.
  void Schedule(const std::string& path);
  // Shows path at once (blank for an empty or missing path).
  void Show(const std::string& path);
  // The path shown or being decoded.
  const std::string& ShownPath() const { return shownPath_; }
  // True while a picture waits for its delay or its decode.
  bool Pending() const;

 private:
  void Blank();
  void OnLoaded(const QByteArray& path, const QImage& preview, QSize size);

  QLabel* image_;
  QLabel* sizes_;
  QAbstractButton* enabled_;
  TPreviewLoader* loader_;
  QTimer* timer_;
  std::string scheduledPath_;
  std::string shownPath_;
};

}  // namespace zelvora
