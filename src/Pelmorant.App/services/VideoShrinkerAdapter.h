#pragma once

#include "model/core/Executor.h"
#include "model/time/Clock.h"
#include "viewmodels/edit/IVideoShrinker.h"

namespace pelmorant {

// The main view model's video shrinker: VideoShrinker on the program's pool and clock (both
// outlive it).
class VideoShrinkerAdapter final : public IVideoShrinker {
 public:
  VideoShrinkerAdapter(IExecutor& pool, IClock& clock) : pool_(pool), clock_(clock) {}

  Task<void> ShrinkAsync(std::string source, std::string output, ShrinkOptions options, FractionProgress progress,
                         std::stop_token cancellation) override;

 private:
  IExecutor& pool_;
  IClock& clock_;
};

}  // namespace pelmorant
