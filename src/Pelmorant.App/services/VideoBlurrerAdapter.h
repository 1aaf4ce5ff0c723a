#pragma once

#include "model/core/Executor.h"
#include "model/time/Clock.h"
#include "viewmodels/edit/IVideoBlurrer.h"

namespace pelmorant {

// The main view model's video blurrer: VideoBlurrer on the program's pool and clock (both
// outlive it), with its own choice of encoders.
class VideoBlurrerAdapter final : public IVideoBlurrer {
 public:
  VideoBlurrerAdapter(IExecutor& pool, IClock& clock) : pool_(pool), clock_(clock) {}

  Task<void> BlurAsync(std::string source, std::string target, PixelRect area, FractionProgress progress,
                       std::stop_token cancellation) override;

 private:
  IExecutor& pool_;
  IClock& clock_;
};

}  // namespace pelmorant
