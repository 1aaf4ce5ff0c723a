#pragma once

#include <QImage>
#include <QObject>
#include <QQuickImageResponse>
#include <QRunnable>
#include <functional>
#include <string>

#include "Pelmorant.App/bindings/PictureProvider.h"

namespace pelmorant {

// Encoded bytes decoded, or BGRA pixels copied; an empty image for bytes that are gone, too few
// pixels for the size, or bytes that do not decode (which `log` is told).
QImage MadePicture(const PictureSource& source, const std::function<void(const std::string&)>& log);

// The answer to one image request: empty until the job hands it the image.
class PictureResponse : public QQuickImageResponse {
 public:
  QQuickTextureFactory* textureFactory() const override;
  void Finish(QImage image);

 private:
  QImage image_;
};

// Makes one picture's image on Qt's thread pool and hands it to the response on the response's
// thread, through a connection that ends when QML deletes the response first.
class PictureJob : public QObject, public QRunnable {
  Q_OBJECT

 public:
  PictureJob(PictureSource source, std::function<void(const std::string&)> log);
  void run() override;

 Q_SIGNALS:
  void Done(QImage image);

 private:
  PictureSource source_;
  std::function<void(const std::string&)> log_;
};

}  // namespace pelmorant
