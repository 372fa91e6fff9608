#include "app/PreviewLoader.h"

#include <algorithm>
#include <memory>

#include "gallery/MediaKind.h"
#include "imaging/ImageLoader.h"
#include "imaging/Preview.h"
#include "video/VideoKind.h"

namespace zelvora {
namespace {

constexpr TColor kWhite = 0xFFFFFF;

QImage ToQImage(const Bitmap& bitmap) {
  const QImage view(bitmap.Pixels().data(), bitmap.Width(), bitmap.Height(),
                    static_cast<qsizetype>(bitmap.Stride()), QImage::Format_BGR888);
  return view.copy();  // the bitmap goes when the task ends
}

}  // namespace

TPreviewLoader::TPreviewLoader(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(1); }

TPreviewLoader::~TPreviewLoader() {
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
    std::unique_ptr<Bitmap> picture;
    if (IsVideoFile(path)) {
      picture = LoadMediaPicture(path);  // the poster, as large as the clip plays
      if (picture) size = QSize(picture->Width(), picture->Height());
    } else {
      // A JPEG is decoded no larger than the box needs; the size shown is
      // still the picture's own.
      std::string bytes;
      auto decoded = std::make_unique<Bitmap>();
      const ImageKind kind = ImageKindOfFile(path);
      if (ReadImageFileInto(path, bytes) &&
          DecodeImageInto(kind, bytes, *decoded, kWhite, nullptr,
                          std::max(box.width(), box.height()))) {
        int width = 0, height = 0;
        FullSizeOf(kind, bytes, *decoded, width, height);
        size = QSize(width, height);
        picture = std::move(decoded);
      }
    }
    if (picture) {
      if (std::unique_ptr<Bitmap> fitted =
              FitImageForPreview(picture.get(), box.width(), box.height(), kWhite, kPreviewFast)) {
        preview = ToQImage(*fitted);
      }
    }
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
