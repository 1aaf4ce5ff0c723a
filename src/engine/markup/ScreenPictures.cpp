/*
 * Turns captured frames into JPEG pictures and hands them to a sender. OnFrame copies each usable
 * frame into latest_ and wakes the picture thread, whose Run loop calls Tick; Tick asks pacer_
 * whether a picture is due, encodes outside the lock and sends inside it. Flags under mutex_ carry
 * the hand-over: newFrame_ marks an untaken copy, holdsFrame_ a frame ready to offer, and
 * frameReady_ a reason to offer one. The capture callback and the thread hold raw pointers to the
 * object, so Dispose has to end both before it is freed.
 */
#include "engine/markup/ScreenPictures.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <span>
#include <utility>

#include "platform/core/PlatformError.h"
#include "platform/core/Threads.h"
#include "platform/picture/PictureEncoders.h"
#include "platform/screen/CaptureFrameSource.h"

namespace pelmorant {
namespace {

// The capture hands over at most five frames a second, the pointer drawn in.
constexpr std::int64_t kFramePeriod = 2'000'000;
// The picture thread looks again at least this often.
constexpr std::chrono::milliseconds kWakeCap{50};

TimeSpan PicturesNow() {
  // steady_clock never goes backwards, so setting the system clock does not disturb the pacing.
  return std::chrono::duration_cast<TimeSpan>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

Result<std::shared_ptr<ScreenPictures>> ScreenPictures::Start(std::shared_ptr<CaptureItem> item, float scale,
                                                              SendText sendText, SendPicture sendPicture, Log log) {
  std::shared_ptr<ScreenPictures> pictures(
      new ScreenPictures(std::move(item), scale, std::move(sendText), std::move(sendPicture), std::move(log)));
  try {
    pictures->frames_ = pictures->item_->StartFrames(CaptureFrameOptions{
        .Period = kFramePeriod,
        .Cursor = true,
        .Frame = [raw = pictures.get()](const CaptureFrame& frame) { raw->OnFrame(frame); },
        .Closed = nullptr});
  } catch (const PlatformError& error) {
    return Result<std::shared_ptr<ScreenPictures>>::Fail(std::string("Pictures of the screen cannot start: ") +
                                                         error.what());
  }
  pictures->thread_ = std::thread([raw = pictures.get()] {
    NameCurrentThread("Pelmorant Markup pictures");
    raw->Run();
  });
  return Result<std::shared_ptr<ScreenPictures>>::Success(std::move(pictures));
}

ScreenPictures::ScreenPictures(std::shared_ptr<CaptureItem> item, float scale, SendText sendText,
                               SendPicture sendPicture, Log log)
    : item_(std::move(item)),
      sendText_(std::move(sendText)),
      sendPicture_(std::move(sendPicture)),
      log_(std::move(log)),
      pacer_(scale) {}

ScreenPictures::~ScreenPictures() { Dispose(); }

void ScreenPictures::Admitted() {
  {
    std::lock_guard lock(mutex_);
    pacer_.Force = true;
    // Tick returns at once without frameReady_, so it is set even though no new frame came; Tick
    // then offers the frame it still has.
    frameReady_ = true;
    woken_ = true;
  }
  wake_.notify_one();
}

void ScreenPictures::Dispose() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  // The capture thread ends first, so no frame arrives at a freed object; then the picture
  // thread, which at most finishes one encode and sends nothing.
  frames_.reset();
  wake_.notify_one();
  // The lock is released before the join, because Run needs mutex_ to see stopped_ and leave its
  // loop.
  if (thread_.joinable()) thread_.join();
}

void ScreenPictures::OnFrame(const CaptureFrame& frame) {
  try {
    if (frame.Size.Width < 1 || frame.Size.Height < 1 || item_->IsMinimised()) return;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      const std::span<const std::byte> bytes = std::as_bytes(frame.Bgra);
      latest_.assign(bytes.begin(), bytes.end());
      latestSize_ = frame.Size;
      newFrame_ = true;
      frameReady_ = true;
      woken_ = true;
    }
    wake_.notify_one();
  } catch (const std::exception& error) {
    log_(std::string("Markup pictures: a frame failed: ") + error.what());
  }
}

void ScreenPictures::Run() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    // frameReady_ outlives this wake-up, unlike woken_: a frame that came before the pacer was due
    // is tried again after about 50 ms without another notify.
    wake_.wait_for(lock, kWakeCap, [this] { return woken_ || stopped_; });
    woken_ = false;
    if (stopped_) break;
    try {
      Tick(lock);
    } catch (const std::exception& error) {
      // Encode runs unlocked, so a failure there arrives without the lock, which the flags below
      // need. The frame is then in the pacer's LastPixels, and with frameReady_ set a later Tick
      // fetches it back from there unless a newer one came.
      if (!lock.owns_lock()) lock.lock();
      pacer_.NotSent();
      frameReady_ = true;
      if (!tickFailureLogged_) {
        tickFailureLogged_ = true;
        log_(std::string("Markup pictures: a picture failed (retrying, logged once): ") + error.what());
      }
    }
  }
}

void ScreenPictures::Tick(std::unique_lock<std::mutex>& lock) {
  if (!frameReady_ || !pacer_.Due(PicturesNow())) return;
  if (newFrame_) {
    // The buffers trade places: the capture writes its next frame over the one taken before.
    pixels_.swap(latest_);
    pixelsSize_ = latestSize_;
    newFrame_ = false;
    holdsFrame_ = true;
  } else if (!holdsFrame_ && !pacer_.LastPixels.empty()) {
    // The frame went to the pacer with the last picture: it is offered again from there, as not sent.
    pixels_.swap(pacer_.LastPixels);
    pacer_.NotSent();
    holdsFrame_ = true;
  }
  if (!holdsFrame_ || pixels_.empty()) return;
  const CaptureSize size = pixelsSize_;
  frameReady_ = false;
  const auto outcome = pacer_.OfferKept(pixels_, size.Width, size.Height, PicturesNow());
  // A frame that is not taken stays held, but frameReady_ is now false, so it is not offered again
  // until a new frame, Admitted or a failure sets the flag.
  if (!outcome.Taken) return;
  // The pacer keeps the frame now, and only this thread changes it: it is encoded outside the lock.
  holdsFrame_ = false;
  const std::span<const std::byte> taken(pacer_.LastPixels);
  lock.unlock();
  std::vector<std::uint8_t> picture = Encode(
      std::span(reinterpret_cast<const std::uint8_t*>(taken.data()), taken.size()), size, scaling_);
  lock.lock();
  // Dispose may have set stopped_ during the encode; checking it under the lock keeps a picture
  // from going out afterwards.
  if (stopped_) return;
  if (outcome.Aspect) sendText_(*outcome.Aspect);
  sendPicture_(std::move(picture));
}

std::vector<std::uint8_t> ScreenPictures::Encode(std::span<const std::uint8_t> pixels, CaptureSize size,
                                                 Scaling& scaling) {
  const auto target = MarkupPictures::TargetSize(size.Width, size.Height);
  if (target.Width == size.Width && target.Height == size.Height) {
    return PictureEncoders::EncodeJpeg(pixels, size.Width, size.Height, kJpegQuality);
  }
  // The casts come before the multiplication so that it is done in size_t. A target of 1280 by 720
  // needs 3,686,400 bytes.
  const std::size_t scaledLength = static_cast<std::size_t>(target.Width) * static_cast<std::size_t>(target.Height) * 4;
  // The target follows from the source size alone, so From is enough to tell whether the resampler
  // and its output buffer still fit.
  if (!scaling.Resize || scaling.From != size) {
    scaling.Resize.emplace(size.Width, size.Height, target.Width, target.Height, ResizeFilter::Area);
    scaling.From = size;
    scaling.Scaled.resize(scaledLength);
  }
  const BgraImage destination(scaling.Scaled, target.Width, target.Height, target.Width * 4);
  scaling.Resize->Resize(ReadOnlyBgraImage(pixels, size.Width, size.Height, size.Width * 4), destination,
                         PixelRect{0, 0, target.Width, target.Height});
  return PictureEncoders::EncodeJpeg(scaling.Scaled, target.Width, target.Height, kJpegQuality);
}

}  // namespace pelmorant
