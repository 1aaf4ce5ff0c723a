#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/core/PixelRect.h"
#include "model/core/Points.h"
#include "model/pets/PetBody.h"

namespace pelmorant {

// What one face-following step sees of a pet, under the overlay lock.
struct PetStepView {
  // The overlay's box on the picture.
  PixelRect Rect;
  // The user let go of it since the last step: its following starts over from here.
  bool Released = false;
  // The user holds it: it is not moved.
  bool Held = false;
  // A pending "jump" or "ball" for a climbing pet, taken by this step.
  std::optional<std::string> Command;
  // The pet's animation; null for an overlay that is no pet on the picture.
  IPetBody* Body = nullptr;
  // Where the pet's feet are, in overlay pixels, when its manifest says.
  std::optional<PointF> Feet;
};

// One step: the overlay's new top-left corner, or none to leave it.
using PetStepFunction = std::function<std::optional<PointI>(const PetStepView&)>;

}  // namespace pelmorant
