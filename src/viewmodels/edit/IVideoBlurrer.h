#pragma once

#include <stop_token>
#include <string>

#include "engine/edit/Percent.h"
#include "model/core/PixelRect.h"
#include "model/core/Task.h"

namespace pelmorant {

// What the main view model needs of the video blurrer.
class IVideoBlurrer {
 public:
  virtual ~IVideoBlurrer() = default;
  // Writes a copy of `source` with `area` (in the source's own pixels) blurred into `target`,
  // reporting fractions 0 to 1; a failure or a cancellation deletes `target`.
  virtual Task<void> BlurAsync(std::string source, std::string target, PixelRect area, FractionProgress progress,
                               std::stop_token cancellation) = 0;
};

}  // namespace pelmorant
