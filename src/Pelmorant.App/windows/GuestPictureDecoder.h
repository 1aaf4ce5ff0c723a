#pragma once

#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmorant {

// Decodes the host's pictures for the guest stage on Qt's thread pool, the newest winning: a
// decode that ends after a newer picture was given shows nothing. After each picture given,
// whether it was shown, replaced by a newer one or failed, `shown` is called. UI thread only.
class GuestPictureDecoder final : public QObject {
 public:
  using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
  // Turns a picture's bytes into an image; throws what it cannot decode. Runs on the pool.
  using Decode = std::function<QImage(const std::vector<std::uint8_t>&)>;

  struct Callbacks {
    // The picture to show; a null image when the picture was forgotten.
    std::function<void(QImage)> Show;
    std::function<void()> Shown;
    std::function<void(const std::string&)> Log;
  };

  // The host sends JPEG pictures only: anything else, or a picture over the codec's pixel cap
  // (read from its header), is refused before it is decoded.
  static QImage DecodeHostPicture(const std::vector<std::uint8_t>& bytes);

  GuestPictureDecoder(QObject* parent, Callbacks callbacks, Decode decode = DecodeHostPicture);
  ~GuestPictureDecoder() override;

  // Shows `picture` once decoded; the picture shown last (the same bytes) again does nothing,
  // and none clears the picture.
  void Show(const Bytes& picture);

 private:
  struct Inbox;

  void Decoded(const Bytes& picture, QImage image, const std::optional<std::string>& failure);

  Callbacks callbacks_;
  Decode decode_;
  Bytes last_;
  std::shared_ptr<Inbox> inbox_;
};

}  // namespace pelmorant
