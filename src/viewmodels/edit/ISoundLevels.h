#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "model/core/Task.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// What the main view model needs of the sound-level reader.
class ISoundLevels {
 public:
  virtual ~ISoundLevels() = default;
  // The file's sound levels, one per `step` (the RMS of each, full scale 1); a file that cannot
  // be read fails with the reader's own sentence, a stop of `cancellation` with
  // OperationCanceled.
  virtual Task<std::vector<float>> LevelsAsync(std::string path, TimeSpan step, std::stop_token cancellation) = 0;
};

}  // namespace pelmorant
