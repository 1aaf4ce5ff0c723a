/*
 * Passes camera frames from the tick to the sensor's thread through one buffer that busy_ hands
 * back and forth: Offer writes while it is clear, and the sensor reads while it is set.
 */
#include "engine/faces/FaceFrameHandoff.h"

#include <cstring>

#include "model/core/ArgumentError.h"
#include "model/frames/Nv12Frame.h"

namespace pelmorant {

void FaceFrameHandoff::Open() {
  if (open_.load(std::memory_order_acquire)) return;
  buffer_.assign(kNv12FrameBytes, 0);
  open_.store(true, std::memory_order_release);
}

bool FaceFrameHandoff::Offer(std::span<const std::uint8_t> frame, bool live, std::int64_t now) {
  if (frame.size() != kNv12FrameBytes) throw ArgumentError("Frame must be a packed 1920x1080 frame.", "frame");
  if (!wanted_.load(std::memory_order_relaxed) || !open_.load(std::memory_order_acquire)) return false;
  if (now - lastOffer_ < kOfferInterval) return false;
  // Checked after the interval, so only an offer that is due counts as dropped. lastOffer_ stays
  // as it was, so the next tick may try again at once.
  if (busy_.load(std::memory_order_acquire)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::memcpy(buffer_.data(), frame.data(), kNv12FrameBytes);
  lastOffer_ = now;
  captured_ = now;
  live_ = live;
  offered_.fetch_add(1, std::memory_order_relaxed);
  // The release store publishes the buffer, captured_ and live_ to the acquire load in Wait, so it
  // must follow those writes and precede the wake.
  busy_.store(true, std::memory_order_release);
  wake_.Set();
  return true;
}

std::optional<FaceFrameHandoff::Frame> FaceFrameHandoff::Wait() {
  wake_.Wait();
  if (!busy_.load(std::memory_order_acquire)) return std::nullopt;
  return Frame{Nv12View::FromFrame(buffer_), captured_, live_};
}

}  // namespace pelmorant
