#include "engine/live/LiveDelivery.h"

#include "model/frames/Nv12Frame.h"

namespace pelmorant {

void LiveDelivery::Frame(std::span<const std::uint8_t> frame) {
  std::lock_guard guard(lock_);
  if (!cutOff_) Deliver(frame);
}

void LiveDelivery::Deliver(std::span<const std::uint8_t> frame) {
  onFrame_(Nv12View::Unchecked(frame.first(kNv12LumaBytes), kNv12Pitch, frame.subspan(kNv12LumaBytes, kNv12ChromaBytes),
                               kNv12Pitch, kNv12Width, kNv12Height));
}

void LiveDelivery::Failure(const std::string& text) {
  std::lock_guard guard(lock_);
  if (!cutOff_) onFailure_(text);
}

void LiveDelivery::CutOff() {
  std::lock_guard guard(lock_);
  cutOff_ = true;
}

}  // namespace pelmorant
