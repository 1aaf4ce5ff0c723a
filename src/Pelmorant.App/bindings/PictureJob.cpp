/*
 * Makes a picture's image on a pool thread and passes it on by signal: the job's run builds it,
 * Done carries it, and the response stores it before it reports that it has finished. An empty
 * image still travels the whole path, so a request for a lost picture ends too.
 */
#include "Pelmorant.App/bindings/PictureJob.h"

#include <QQuickTextureFactory>

namespace pelmorant {

QImage MadePicture(const PictureSource& source, const std::function<void(const std::string&)>& log) {
  const auto bytes = source.Bytes.lock();
  if (!bytes) return {};
  if (!source.Encoded) {
    const auto needed = static_cast<std::size_t>(source.Width) * static_cast<std::size_t>(source.Height) * 4;
    if (source.Width <= 0 || source.Height <= 0 || bytes->size() < needed) return {};
    // This QImage constructor borrows the pixels, so copy() is needed: the bytes may be freed once
    // `bytes` goes out of scope.
    return QImage(bytes->data(), source.Width, source.Height, source.Width * 4, QImage::Format_ARGB32_Premultiplied)
        .copy();
  }
  QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
  if (image.isNull()) log("Picture not shown: its bytes could not be decoded as a picture.");
  return image;
}

QQuickTextureFactory* PictureResponse::textureFactory() const {
  return QQuickTextureFactory::textureFactoryForImage(image_);
}

void PictureResponse::Finish(QImage image) {
  image_ = std::move(image);
  Q_EMIT finished();
}

PictureJob::PictureJob(PictureSource source, std::function<void(const std::string&)> log)
    : source_(std::move(source)), log_(std::move(log)) {}

void PictureJob::run() { Q_EMIT Done(MadePicture(source_, log_)); }

}  // namespace pelmorant
