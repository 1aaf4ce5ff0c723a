#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/overlays/IOverlayFrames.h"

namespace pelmorant {

// The frames of the visible overlays in drawing order, as the tick lays them on each output
// frame. The overlay side replaces the whole list; the tick reads it without a lock.
class VisibleOverlays {
 public:
  using List = std::vector<std::shared_ptr<const IOverlayFrames>>;

  // From the overlay side: the list the next ticks draw.
  void Publish(std::shared_ptr<const List> list) { list_.store(std::move(list)); }

  // From the tick alone: blends the overlays' frames for `time` (engine time) onto `frame`, a
  // packed 1920x1080 frame (the Output Feed's own), in place; nothing changes when none is to be
  // drawn.
  void DrawOnto(std::span<std::uint8_t> frame, std::int64_t time);

 private:
  std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
};

}  // namespace pelmorant
