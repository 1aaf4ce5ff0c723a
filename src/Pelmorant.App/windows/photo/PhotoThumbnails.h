#pragma once

#include <QImage>
#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QRunnable>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

#include "engine/photo/PhotoCodec.h"
#include "model/core/Mutex.h"
#include "model/photo/PhotoPixels.h"

namespace pelmorant {

// The photo strip's thumbnails, the asynchronous image provider "photothumbnail": a picture file
// decoded at the requested height (144 rows unless asked otherwise) on Qt's thread pool, upright
// and in sRGB, or the pixels of a picture that exists only in the editor rendered at that height
// with 4 samples. A file that cannot be read gives an empty image and no message. Nothing is
// kept: each request decodes again.
class PhotoThumbnails : public QQuickAsyncImageProvider {
 public:
  static constexpr const char* kName = "photothumbnail";
  static constexpr std::int32_t kHeight = 144;

  explicit PhotoThumbnails(PhotoCodec::StillDecoder decode = PhotoCodec::DecodeStill);

  // The address of the file's thumbnail.
  static QString AddressOfFile(const std::string& path);
  // The address of a thumbnail of the pixels of the strip entry with that key; each call gives
  // a new address, so that the entry is drawn again.
  QString AddressOfPixels(const std::string& key, PhotoPixels pixels);

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

  // The thumbnail of pixels: min(144, H) rows high, its width in proportion, halves to even.
  static QImage Rendered(const PhotoPixels& pixels, std::int32_t height);

 private:
  PhotoCodec::StillDecoder decode_;
  mutable Mutex mutex_;
  std::map<std::string, PhotoPixels> pixels_ GUARDED_BY(mutex_);
  std::uint64_t serial_ GUARDED_BY(mutex_) = 0;
};

// Makes one thumbnail on Qt's thread pool and hands it over on the response's thread.
class PhotoThumbnailJob : public QObject, public QRunnable {
  Q_OBJECT

 public:
  explicit PhotoThumbnailJob(std::function<QImage()> make) : make_(std::move(make)) {}
  void run() override { Q_EMIT Done(make_()); }

 Q_SIGNALS:
  void Done(QImage image);

 private:
  std::function<QImage()> make_;
};

}  // namespace pelmorant
