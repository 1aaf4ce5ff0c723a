#include "engine/camera/LivePreview.h"

#include <algorithm>

namespace pelmorant {

void LivePreview::Offer(const Nv12View& frame) {
  if (!lock_.TryLock()) return;  // the window is copying: skip this frame rather than wait
  Keep(frame);
  lock_.Unlock();
}

void LivePreview::Keep(const Nv12View& frame) {
  if (!image_) image_.emplace();
  const std::span<const std::uint8_t> bytes = frame.Bytes();
  std::copy(bytes.begin(), bytes.end(), image_->Bytes().begin());
  utcTicks_ = frame.UtcTicks();
  kept_.store(true, std::memory_order_release);
}

bool LivePreview::Read(std::span<std::uint8_t> destination, std::int64_t utcNow, std::int64_t maxAge) {
  MutexLock hold(lock_);
  if (!kept_.load(std::memory_order_acquire) || !image_ || utcNow - utcTicks_ > maxAge) return false;
  const std::span<const std::uint8_t> bytes = image_->Bytes();
  std::copy(bytes.begin(), bytes.end(), destination.begin());
  return true;
}

}  // namespace pelmorant
