#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/core/BindValue.h"
#include "model/core/Mutex.h"

namespace pelmorant {

// What an "image://" address of the picture provider stands for: encoded picture bytes, or BGRA
// pixels of a size. The provider holds the bytes weakly: a picture its view model has let go
// shows as an empty image.
struct PictureSource {
  std::weak_ptr<const std::vector<std::uint8_t>> Bytes;
  bool Encoded = true;
  int Width = 0;
  int Height = 0;
};

// Gives pictures their addresses. The same bytes (the same object) keep the same address while
// they live; other bytes, even at a reused memory address, get a new one. Addresses are made on
// the UI thread and read on the provider's threads.
class PictureAddresses {
 public:
  QString AddressOfEncoded(const BindBytes& bytes);
  QString AddressOfPixels(const BindBytes& pixels, int width, int height);
  // The picture an address's id stands for; none for an unknown id.
  std::optional<PictureSource> Find(const QString& id) const;

 private:
  QString Add(const BindBytes& bytes, PictureSource source);

  mutable Mutex mutex_;
  std::unordered_map<std::uint64_t, PictureSource> sources_ GUARDED_BY(mutex_);
};

// The asynchronous image provider "pelmorant": decodes encoded pictures and copies BGRA pixels
// on Qt's thread pool. Bytes that do not decode give an empty image and a log line.
class PictureProvider : public QQuickAsyncImageProvider {
 public:
  static constexpr const char* kName = "pelmorant";

  explicit PictureProvider(std::function<void(const std::string&)> log);

  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
  PictureAddresses& Addresses() { return addresses_; }

 private:
  PictureAddresses addresses_;
  std::function<void(const std::string&)> log_;
};

}  // namespace pelmorant
