#pragma once

#include <optional>

#include "model/core/Points.h"
#include "model/faces/FaceBox.h"

namespace pelmorant {

// Moves the Bubble's crop centre smoothly toward the user's face: it starts moving only when the
// face is 16 frame pixels or more away (a dead zone against jitter) and then closes in with a
// time constant of 0.3 s. Starts at the frame's centre.
class BubbleFaceFollow {
 public:
  // One step of `dt` seconds toward `face` (none: the centre stays); returns the centre.
  PointD Step(const std::optional<FaceBox>& face, double dt);

  PointD Centre() const { return centre_; }
  bool Moving() const { return moving_; }

 private:
  PointD centre_{960, 540};
  bool moving_ = false;
};

}  // namespace pelmorant
