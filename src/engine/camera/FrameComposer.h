#pragma once

#include <cstdint>
#include <optional>

#include "model/frames/Nv12Image.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// What the tick composes a frame from. Frames are packed 1920x1080 pictures.
struct ComposerInput {
  std::optional<Nv12View> Live;  // the newest live frame with its arrival time; none when there is none
  bool LiveFresh = false;        // the live frame is at most 0.5 s old
  std::optional<Nv12View> Clip;  // the Stand-In Clip's frame; none when no Clip is on screen
  bool ClipStalled = false;      // the Clip has not delivered its frames for half a second
  std::int32_t StandInWeight = 0;  // 0 all live .. 256 all Clip
  bool Mirror = false;
  std::int64_t TickUtcTicks = 0;
};

// The tick's base frame before overlays: the live picture, the Stand-In Clip or a crossfade of
// both, mirrored when asked, stamped with the live frame's own time when live alone, else the
// tick's. Owns the blend and mirror images, made once.
class FrameComposer {
 public:
  // None when nothing can be shown: no fresh live frame while live alone, or a stalled Clip
  // without a fresh live frame. A weight above 0 needs a Clip frame (std::logic_error). The
  // frame is valid until the next Compose.
  std::optional<Nv12View> Compose(const ComposerInput& input);

 private:
  Nv12View Mirrored(const Nv12View& base, bool mirror);

  Nv12Image blend_;
  Nv12Image mirror_;
};

}  // namespace pelmorant
