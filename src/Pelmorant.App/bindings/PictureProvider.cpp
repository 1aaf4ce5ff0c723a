#include "Pelmorant.App/bindings/PictureProvider.h"

#include <QImage>
#include <QObject>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThreadPool>
#include <atomic>

namespace pelmorant {
namespace {

const QString kAddressStart = QStringLiteral("image://") + QString::fromLatin1(PictureProvider::kName) + '/';

QImage Decoded(const PictureSource& source, const std::function<void(const std::string&)>& log) {
  const auto bytes = source.Bytes.lock();
  if (!bytes) return {};
  if (!source.Encoded) {
    const auto needed = static_cast<std::size_t>(source.Width) * static_cast<std::size_t>(source.Height) * 4;
    if (source.Width <= 0 || source.Height <= 0 || bytes->size() < needed) return {};
    return QImage(bytes->data(), source.Width, source.Height, source.Width * 4, QImage::Format_ARGB32_Premultiplied)
        .copy();
  }
  QImage image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
  if (image.isNull()) log("Picture not shown: its bytes could not be decoded as a picture.");
  return image;
}

class PictureResponse : public QQuickImageResponse {
 public:
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(image_);
  }
  void Finish(QImage image) {
    image_ = std::move(image);
    Q_EMIT finished();
  }

 private:
  QImage image_;
};

// Makes the image on the pool and hands it to the response on the response's thread, through a
// connection that ends when QML deletes the response first.
class PictureJob : public QObject, public QRunnable {
  Q_OBJECT

 public:
  PictureJob(PictureSource source, std::function<void(const std::string&)> log)
      : source_(std::move(source)), log_(std::move(log)) {}
  void run() override { Q_EMIT Done(Decoded(source_, log_)); }

 Q_SIGNALS:
  void Done(QImage image);

 private:
  PictureSource source_;
  std::function<void(const std::string&)> log_;
};

}  // namespace

QString PictureAddresses::Add(const BindBytes& bytes, PictureSource source) {
  MutexLock lock(mutex_);
  std::uint64_t id = 0;
  // Pictures whose bytes are gone are forgotten; live ones are few (what the window shows).
  std::erase_if(sources_, [&](const auto& entry) {
    const auto held = entry.second.Bytes.lock();
    if (held == bytes && entry.second.Encoded == source.Encoded && entry.second.Width == source.Width &&
        entry.second.Height == source.Height) {
      id = entry.first;
    }
    return held == nullptr;
  });
  if (id == 0) {
    // Unique in the process: Qt's picture cache, keyed by address, serves every engine.
    static std::atomic<std::uint64_t> nextId{1};
    id = nextId++;
    sources_.emplace(id, std::move(source));
  }
  return kAddressStart + QString::number(id);
}

QString PictureAddresses::AddressOfEncoded(const BindBytes& bytes) { return Add(bytes, {bytes, true, 0, 0}); }

QString PictureAddresses::AddressOfPixels(const BindBytes& pixels, int width, int height) {
  return Add(pixels, {pixels, false, width, height});
}

std::optional<PictureSource> PictureAddresses::Find(const QString& id) const {
  bool ok = false;
  const std::uint64_t number = id.toULongLong(&ok);
  MutexLock lock(mutex_);
  const auto found = ok ? sources_.find(number) : sources_.end();
  if (found == sources_.end()) return std::nullopt;
  return found->second;
}

PictureProvider::PictureProvider(std::function<void(const std::string&)> log) : log_(std::move(log)) {}

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize&) {
  auto* response = new PictureResponse();
  auto* job = new PictureJob(addresses_.Find(id).value_or(PictureSource{}), log_);
  QObject::connect(job, &PictureJob::Done, response, &PictureResponse::Finish);
  QThreadPool::globalInstance()->start(job);
  return response;
}

}  // namespace pelmorant

#include "PictureProvider.moc"
