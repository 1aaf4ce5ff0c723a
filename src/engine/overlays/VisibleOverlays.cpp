/*
 * Blends the published overlays onto a frame in list order, keeping one snapshot alive while a new
 * list may be stored.
 */
#include "engine/overlays/VisibleOverlays.h"

namespace pelmorant {

void VisibleOverlays::DrawOnto(std::span<std::uint8_t> frame, std::int64_t time) {
  const std::shared_ptr<const List> list = list_.load();
  for (const auto& overlay : *list) {
    if (const OverlayPlanes* planes = overlay->FrameAt(time)) planes->BlendOnto(frame);
  }
}

}  // namespace pelmorant
