#pragma once

#include <stop_token>
#include <string>

#include "engine/edit/Percent.h"
#include "model/core/Task.h"
#include "model/edit/VideoShrink.h"

namespace pelmorant {

// What the main view model needs of the video shrinker.
class IVideoShrinker {
 public:
  virtual ~IVideoShrinker() = default;
  // Writes a smaller copy of `source` into `output`, reporting fractions 0 to 1; a failure or a
  // cancellation after the copy was begun deletes `output`.
  virtual Task<void> ShrinkAsync(std::string source, std::string output, ShrinkOptions options,
                                 FractionProgress progress, std::stop_token cancellation) = 0;
};

}  // namespace pelmorant
