#pragma once

#include <cstdint>
#include <optional>

#include "engine/camera/FrameComposer.h"
#include "engine/camera/LivePreview.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/overlays/OverlayDrawing.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The tick's frame work, run only on the tick thread: composes the base frame (live, Clip or a
// crossfade, mirrored when asked), draws the overlays on it and writes it into the Output Feed;
// consumers of the live picture (the main window's preview) take it only when they are free.
class FramePipeline {
 public:
  FramePipeline(OutputFeedSection& section, LivePreview& preview, OverlayDrawing& overlays)
      : section_(section), preview_(preview), overlays_(overlays) {}

  // Writes the composed frame; false when there is nothing to show (the Output Feed then keeps
  // its last frame, which goes stale for its readers). `keepLive` goes to the preview after a write.
  bool Run(const ComposerInput& input, const std::optional<Nv12View>& keepLive, std::int64_t engineTime);

  // No Stand-In on screen: the preview has no live picture of its own to show.
  void ForgetLivePreview() { preview_.Forget(); }

 private:
  // The overlays and pets drawn on the frame for the engine time: the frame itself without any.
  Nv12View DrawOverlays(const Nv12View& frame, std::int64_t engineTime) { return overlays_.Draw(frame, engineTime); }

  FrameComposer composer_;
  OutputFeedSection& section_;
  LivePreview& preview_;
  OverlayDrawing& overlays_;
};

}  // namespace pelmorant
