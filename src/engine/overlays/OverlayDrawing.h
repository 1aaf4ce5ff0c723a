#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/frames/Nv12Image.h"
#include "model/frames/Nv12View.h"
#include "model/overlays/IOverlayFrames.h"

namespace pelmorant {

// The frames of the visible overlays in drawing order, as the tick lays them on each output
// frame. The overlay side replaces the whole list; the tick reads it without a lock.
class OverlayDrawing {
 public:
  using List = std::vector<std::shared_ptr<const IOverlayFrames>>;

  // From the overlay side: the list the next ticks draw.
  void Publish(std::shared_ptr<const List> list) { list_.store(std::move(list)); }

  // From the tick alone: `frame` itself when nothing is to be drawn, else a copy of it in the
  // drawing's own buffer (made once) with the overlays' frames for `time` (engine time) blended
  // on, stamped with the frame's time. Valid until the next Draw.
  Nv12View Draw(const Nv12View& frame, std::int64_t time);

 private:
  std::atomic<std::shared_ptr<const List>> list_{std::make_shared<const List>()};
  Nv12Image buffer_;
};

}  // namespace pelmorant
