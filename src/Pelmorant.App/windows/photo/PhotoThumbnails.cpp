/*
 * Turns thumbnail addresses into images for Qt Quick. A file path or the key of stored pixels is
 * percent-encoded into an address; requestImageResponse takes it apart, picks the matching work as
 * a closure and runs it on Qt's global thread pool, and the job's signal then finishes the
 * response. The stored pixels are shared between threads and guarded by the mutex, and
 * AddressOfPixels has to store a key before its address can be served. An unknown address or key
 * still gets a response, with an empty image.
 */
#include "Pelmorant.App/windows/photo/PhotoThumbnails.h"

#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>

#include "Pelmorant.App/bindings/PictureJob.h"
#include "Pelmorant.App/controls/PhotoBitmap.h"
#include "model/photo/PhotoRender.h"
#include "model/photo/PhotoState.h"

namespace pelmorant {
namespace {

const QString kPhotoFilePrefix = QStringLiteral("file/");
const QString kPhotoPixelsPrefix = QStringLiteral("pixels/");

QString PhotoThumbnailAddress(const QString& id) {
  return QStringLiteral("image://") + QString::fromLatin1(PhotoThumbnails::kName) + QLatin1Char('/') + id;
}

// Straight BGRA as an image of its own (Format_ARGB32 is BGRA in memory here).
QImage PhotoThumbnailImage(const PhotoPixels& pixels) {
  return QImage(pixels.Bgra()->data(), pixels.Width(), pixels.Height(), pixels.Width() * 4, QImage::Format_ARGB32)
      .copy();
}

}  // namespace

PhotoThumbnails::PhotoThumbnails(PhotoCodec::StillDecoder decode) : decode_(std::move(decode)) {}

QString PhotoThumbnails::AddressOfFile(const std::string& path) {
  return PhotoThumbnailAddress(kPhotoFilePrefix +
                               QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(path))));
}

QString PhotoThumbnails::AddressOfPixels(const std::string& key, PhotoPixels pixels) {
  MutexLock lock(mutex_);
  // Pixels stored earlier under the key are replaced, so an older address of the same key serves
  // the new pixels too.
  pixels_[key] = std::move(pixels);
  return PhotoThumbnailAddress(kPhotoPixelsPrefix + QString::number(++serial_) + QLatin1Char('/') +
                               QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key))));
}

QImage PhotoThumbnails::Rendered(const PhotoPixels& pixels, std::int32_t height) {
  const std::int32_t w = pixels.Width(), h = pixels.Height();
  if (w <= 0 || h <= 0) return {};
  const std::int32_t th = std::min(h, height);
  // 4000 x 3000 at height 144 gives 192 x 144, and 125 x 288 gives 62.5, rounded to 62. A 10 x
  // 4000 strip would round to 0, so the width is held at 1 or more.
  const auto tw = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::nearbyint(static_cast<double>(w) * th / h)));
  const PhotoPixels shown = PhotoRender::Render(
      *PhotoState::Start(pixels), PhotoRect{0, 0, static_cast<double>(w), static_cast<double>(h)}, tw, th, 4, false);
  return PhotoBitmap::Image(
             std::make_shared<const std::vector<std::uint8_t>>(PhotoBitmap::Premultiplied(*shown.Bgra())),
             shown.Width(), shown.Height())
      .copy();
}

QQuickImageResponse* PhotoThumbnails::requestImageResponse(const QString& id, const QSize& requestedSize) {
  const std::int32_t height = requestedSize.height() > 0 ? requestedSize.height() : kHeight;
  // Stays in place when neither prefix matches or the key is unknown.
  std::function<QImage()> make = [] { return QImage(); };
  if (id.startsWith(kPhotoFilePrefix)) {
    const std::string path = QUrl::fromPercentEncoding(id.mid(kPhotoFilePrefix.size()).toLatin1()).toStdString();
    make = [path, height, decode = decode_] {
      try {
        return PhotoThumbnailImage(PhotoCodec::DecodeAtHeight(path, height, decode));
      } catch (const std::exception&) {
        // An exception leaving a pool thread would end the program, and without Done the response
        // would not finish.
        return QImage();
      }
    };
  } else if (id.startsWith(kPhotoPixelsPrefix)) {
    const QString rest = id.mid(kPhotoPixelsPrefix.size());
    // Skips the serial: "7/key" gives "key".
    const std::string key =
        QUrl::fromPercentEncoding(rest.mid(rest.indexOf(QLatin1Char('/')) + 1).toLatin1()).toStdString();
    MutexLock lock(mutex_);
    const auto found = pixels_.find(key);
    if (found != pixels_.end()) {
      // The closure holds its own PhotoPixels object, so the job runs without the lock and a later
      // AddressOfPixels does not disturb it.
      make = [pixels = found->second, height] { return Rendered(pixels, height); };
    }
  }
  auto* response = new PictureResponse();
  auto* job = new PhotoThumbnailJob(std::move(make));
  // Connected before the start, or a quick job could emit Done with no one listening. The pool
  // deletes the job after run, as QRunnable does by default.
  QObject::connect(job, &PhotoThumbnailJob::Done, response, &PictureResponse::Finish);
  QThreadPool::globalInstance()->start(job);
  return response;
}

}  // namespace pelmorant
