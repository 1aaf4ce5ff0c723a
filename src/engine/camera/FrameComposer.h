#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "model/frames/Nv12View.h"

namespace pelmorant {

// What the tick composes a frame from. Frames are packed 1920x1080 pictures.
struct ComposerInput {
  std::optional<Nv12View> Live;    // the newest live frame with its arrival time; none when there is none
  bool LiveFresh = false;          // the live frame is at most 0.5 s old
  std::optional<Nv12View> Clip;    // the Stand-In Clip's frame; none when no Clip is on screen
  bool ClipStalled = false;        // the Clip has not delivered its frames for half a second
  std::int32_t StandInWeight = 0;  // 0 all live .. 256 all Clip
  bool Mirror = false;
  std::int64_t TickUtcTicks = 0;
};

// The tick's base frame before overlays: `Picture` alone or crossfaded into `FadeTo` by
// `FadeWeight` (its share in 256ths), mirrored when asked. Its time is the picture's.
struct BaseFrame {
  Nv12View Picture;
  std::optional<Nv12View> FadeTo;
  std::int32_t FadeWeight = 0;
  bool Mirror = false;
};

// Composes the base frame: the live picture, the Stand-In Clip or a crossfade of both, mirrored
// when asked, stamped with the live frame's own time when live alone, else the tick's. The frame
// is written once, straight into its destination (the Output Feed's own frame).
namespace FrameComposer {

// What to show; none when nothing can be shown: no fresh live frame while live alone, or a
// stalled Clip without a fresh live frame. A weight above 0 needs a Clip frame, and a frame to
// mirror or crossfade must be packed (std::logic_error); every frame must be 1920x1080
// (ArgumentError). Once chosen, Compose cannot fail.
std::optional<BaseFrame> Choose(const ComposerInput& input);

// Writes `base` into `frame` (a packed 1920x1080 frame) in one pass.
void Compose(const BaseFrame& base, std::span<std::uint8_t> frame);

}  // namespace FrameComposer

}  // namespace pelmorant
