/*
 * Loads one preview picture at a time on a one-thread pool and hands it back on the object's
 * thread through the Loaded signal. Request drops queued work and raises generation_, which the
 * task carries; Deliver emits only while that number is still current, so a picture that finishes
 * after a newer Request or a Cancel is dropped. pending_ is true from Request until the current
 * picture is delivered or cancelled.
 */
#include "app/PreviewLoader.h"

#include <memory>

#include "gallery/MediaKind.h"
#include "imaging/ImageLoader.h"
#include "imaging/Preview.h"

namespace zelvora {
namespace {

constexpr TColor kWhite = 0xFFFFFF;

QImage ToQImage(const Bitmap& bitmap) {
  // A view over the bitmap's own bytes, rows Stride apart; nothing is copied yet.
  const QImage view(bitmap.Pixels().data(), bitmap.Width(), bitmap.Height(),
                    static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
  return view.copy();  // the bitmap goes when the task ends
}

}  // namespace

TPreviewLoader::TPreviewLoader(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(1); }

TPreviewLoader::~TPreviewLoader() {
  // Queued tasks are dropped; waitForDone waits for the running one, which uses this.
  pool_.clear();
  pool_.waitForDone();
}

void TPreviewLoader::Request(const std::string& path, QSize box) {
  pool_.clear();  // a picture the user has already moved past
  const quint64 generation = ++generation_;
  pending_ = true;
  const QByteArray key = QByteArray::fromStdString(path);
  pool_.start([this, generation, key, path, box] {
    QImage preview;
    QSize size;
    if (std::unique_ptr<Bitmap> picture = LoadMediaPicture(path)) {
      size = QSize(picture->Width(), picture->Height());
      if (std::unique_ptr<Bitmap> fitted =
              FitImageForPreview(picture.get(), box.width(), box.height(), kWhite, kPreviewFast)) {
        preview = ToQImage(*fitted);
      }
    }
    // Queued so Deliver, and its generation check, run on the object's thread, not the pool's.
    QMetaObject::invokeMethod(
        this, [this, generation, key, preview, size] { Deliver(generation, key, preview, size); },
        Qt::QueuedConnection);
  });
}

void TPreviewLoader::Cancel() {
  pool_.clear();
  ++generation_;
  pending_ = false;
}

void TPreviewLoader::Deliver(quint64 generation, const QByteArray& path, const QImage& preview,
                             QSize size) {
  if (generation != generation_) return;
  pending_ = false;
  emit Loaded(path, preview, size);
}

}  // namespace zelvora
