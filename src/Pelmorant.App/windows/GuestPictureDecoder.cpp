/*
 * Decodes pictures on pool threads and brings each result back to the decoder's own thread. Show
 * remembers the picture in last_ and starts a job with its own copies of the decode function, the
 * bytes and the shared Inbox. The job posts to the Inbox, which queues Decoded; that compares the
 * picture with last_, so a late result for an older picture is not shown. The destructor closes
 * the Inbox, and a job that ends later drops its result.
 */
#include "Pelmorant.App/windows/GuestPictureDecoder.h"

#include <QThreadPool>
#include <exception>
#include <optional>
#include <utility>

#include "model/core/Mutex.h"
#include "platform/picture/PictureCodec.h"

namespace pelmorant {

// Where the pool's decodes hand their results: the decoder while it lives, else nowhere.
struct GuestPictureDecoder::Inbox {
  Mutex Lock;
  GuestPictureDecoder* Owner GUARDED_BY(Lock) = nullptr;

  void Post(const std::shared_ptr<Inbox>& self, Bytes picture, QImage image, std::optional<std::string> failure) {
    MutexLock lock(Lock);
    // The lock stays held through invokeMethod, so Close, and with it the destructor, cannot
    // finish while Owner is in use.
    if (Owner == nullptr) return;
    // Posted with the decoder as context: Qt drops it when the decoder is destroyed first.
    QMetaObject::invokeMethod(
        Owner,
        [self, picture = std::move(picture), image = std::move(image), failure = std::move(failure)]() mutable {
          GuestPictureDecoder* owner = nullptr;
          {
            MutexLock lock(self->Lock);
            owner = self->Owner;
          }
          // Called after the lock is released, so the callbacks do not run under it.
          if (owner != nullptr) owner->Decoded(picture, std::move(image), failure);
        },
        Qt::QueuedConnection);
  }

  void Close() {
    MutexLock lock(Lock);
    Owner = nullptr;
  }
};

QImage GuestPictureDecoder::DecodeHostPicture(const std::vector<std::uint8_t>& bytes) {
  StillPicture still = PictureCodec::DecodeJpegBytes(bytes, "of the Host's screen");
  // On the heap because the image outlives this function; the cleanup function deletes the vector
  // with the last image that shares it.
  auto* pixels = new std::vector<std::uint8_t>(std::move(still.Bgra));
  // The image owns the decoded pixels: no copy. JPEG pixels are opaque.
  return QImage(
      pixels->data(), still.Width, still.Height, still.Width * 4, QImage::Format_RGB32,
      [](void* held) { delete static_cast<std::vector<std::uint8_t>*>(held); }, pixels);
}

GuestPictureDecoder::GuestPictureDecoder(QObject* parent, Callbacks callbacks, Decode decode)
    : QObject(parent),
      callbacks_(std::move(callbacks)),
      decode_(std::move(decode)),
      inbox_(std::make_shared<Inbox>()) {
  MutexLock lock(inbox_->Lock);
  inbox_->Owner = this;
}

GuestPictureDecoder::~GuestPictureDecoder() { inbox_->Close(); }

void GuestPictureDecoder::Show(const Bytes& picture) {
  // Compares pointers, not contents: equal bytes in another buffer are decoded again.
  if (picture == last_) return;
  last_ = picture;
  if (!picture) {
    callbacks_.Show(QImage());
    return;
  }
  QThreadPool::globalInstance()->start([inbox = inbox_, decode = decode_, picture] {
    QImage image;
    std::optional<std::string> failure;
    try {
      image = decode(*picture);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    inbox->Post(inbox, picture, std::move(image), std::move(failure));
  });
}

void GuestPictureDecoder::Decoded(const Bytes& picture, QImage image, const std::optional<std::string>& failure) {
  if (failure) {
    callbacks_.Log("Markup: a picture from the Host could not be shown: " + *failure);
  } else if (picture == last_) {
    callbacks_.Show(std::move(image));
  }
  callbacks_.Shown();
}

}  // namespace pelmorant
