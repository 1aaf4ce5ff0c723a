#pragma once

#include "model/core/Executor.h"
#include "viewmodels/edit/ISoundLevels.h"

namespace pelmorant {

// The main view model's sound-level reader: ScreenRecordingProbe::SoundLevels on the program's
// pool (which outlives it).
class SoundLevelsAdapter final : public ISoundLevels {
 public:
  explicit SoundLevelsAdapter(IExecutor& pool) : pool_(pool) {}

  // Not started once `cancellation` was requested; the probe's error text fails the task as an
  // InvalidDataError with that message.
  Task<std::vector<float>> LevelsAsync(std::string path, TimeSpan step, std::stop_token cancellation) override;

 private:
  IExecutor& pool_;
};

}  // namespace pelmorant
