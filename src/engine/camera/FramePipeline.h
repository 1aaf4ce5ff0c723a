#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/camera/FrameComposer.h"
#include "engine/camera/LivePreview.h"
#include "engine/faces/FaceFrameHandoff.h"
#include "engine/feed/OutputFeedSection.h"
#include "engine/overlays/VisibleOverlays.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// The tick's frame work, run only on the tick thread: composes the base frame (live, Clip or a
// crossfade, mirrored when asked) and draws the overlays on it straight into the Output Feed's
// frame, so each frame is written once; consumers of the live picture (the main window's
// preview) and of the base frame (the face sensor) take their own copy, and only when they are free.
class FramePipeline {
 public:
  FramePipeline(OutputFeedSection& section, LivePreview& preview, VisibleOverlays& overlays, FaceFrameHandoff& faces)
      : section_(section), preview_(preview), overlays_(overlays), faces_(faces) {}

  // Writes the composed frame; false when there is nothing to show (the Output Feed then keeps
  // its last frame, which goes stale for its readers). `keepLive` goes to the preview after a write.
  bool Run(const ComposerInput& input, const std::optional<Nv12View>& keepLive, std::int64_t engineTime);

  // No Stand-In on screen: the preview has no live picture of its own to show.
  void ForgetLivePreview() { preview_.Forget(); }

 private:
  // The overlays and pets blended onto the frame in place for the engine time.
  void DrawOverlays(std::span<std::uint8_t> frame, std::int64_t engineTime) { overlays_.DrawOnto(frame, engineTime); }

  OutputFeedSection& section_;
  LivePreview& preview_;
  VisibleOverlays& overlays_;
  FaceFrameHandoff& faces_;
};

}  // namespace pelmorant
