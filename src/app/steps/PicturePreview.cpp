/*
 * Delays and runs the preview. Schedule restarts a single-shot timer, and when it times out it
 * calls Show with the last path scheduled. Show cancels any decode, blanks the label and asks the
 * loader for the new path at the label's size. OnLoaded puts up the decoded image and its pixel
 * size only if the result belongs to the path still shown. shownPath_ is the shared state that
 * lets Show skip a repeat and lets OnLoaded drop stale results.
 */
#include "app/steps/PicturePreview.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include "app/PreviewLoader.h"
#include "util/PathUtils.h"

namespace zelvora {
namespace {

constexpr int kPreviewDelayMs = 150;

}  // namespace

TPicturePreview::TPicturePreview(QLabel* image, QLabel* sizes, QAbstractButton* enabled, QObject* parent)
    : QObject(parent), image_(image), sizes_(sizes), enabled_(enabled) {
  loader_ = new TPreviewLoader(this);
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("ShowImageInPreviewTimer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kPreviewDelayMs);

  QPalette white = image_->palette();
  white.setColor(QPalette::Window, Qt::white);
  image_->setPalette(white);

  connect(timer_, &QTimer::timeout, this, [this] { Show(scheduledPath_); });
  connect(loader_, &TPreviewLoader::Loaded, this, &TPicturePreview::OnLoaded);
}

void TPicturePreview::Schedule(const std::string& path) {
  // Stopping the timer first means only the last of several quick calls fires; an empty path skips
  // the delay altogether.
  timer_->stop();
  if (path.empty()) {
    Show({});
    return;
  }
  scheduledPath_ = path;
  timer_->start();
}

void TPicturePreview::Blank() {
  QPixmap blank(image_->size());
  blank.fill(Qt::white);
  image_->setPixmap(blank);
}

void TPicturePreview::Show(const std::string& path) {
  // Asking again for the path already shown returns here, so no second decode starts for it.
  if (path == shownPath_) return;
  loader_->Cancel();
  Blank();
  shownPath_ = path;
  if (path.empty() || !FileExists(path)) {
    sizes_->clear();
    return;
  }
  if (!enabled_->isChecked()) {
    // Nothing shown, so nothing to skip when "Preview" comes back on.
    sizes_->clear();
    shownPath_.clear();
    return;
  }
  // The size below speaks of the picture shown: nothing while it loads.
  sizes_->clear();
  loader_->Request(path, image_->size());
}

bool TPicturePreview::Pending() const { return timer_->isActive() || loader_->Pending(); }

void TPicturePreview::OnLoaded(const QByteArray& path, const QImage& preview, QSize size) {
  // A result for a path left behind in the meantime is dropped, so a slow decode never replaces a
  // newer choice.
  if (path.toStdString() != shownPath_) return;
  if (preview.isNull()) {
    sizes_->clear();
    return;
  }
  image_->setPixmap(QPixmap::fromImage(preview));
  sizes_->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
}

}  // namespace zelvora
