#pragma once

#include <cstdint>
#include <optional>

#include "model/faces/FaceBox.h"

namespace pelmorant {

// The outcome of one detection, replaced whole after every detection. Times are the engine's
// monotonic 100-ns ticks.
struct SeenFace {
  // The face found, or none.
  std::optional<FaceBox> Box;
  // When the detection ended.
  std::int64_t At = 0;
  // When the tick offered the frame.
  std::int64_t CapturedTicks = 0;
  // The frame was the live picture, not a Stand-In Clip or a crossfade.
  bool Live = false;

  friend bool operator==(const SeenFace&, const SeenFace&) = default;
};

}  // namespace pelmorant
