#pragma once

#include <cstdint>
#include <memory>

#include "model/core/AsyncEvent.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

// The work a view model has under way, counted on its own thread: Begin when a piece starts, End
// when it ends, and WaitAsync for the moment none is left.
class PendingWorkCount {
 public:
  void Begin() {
    if (count_++ == 0) done_ = std::make_shared<AsyncEvent>();
  }
  void End() {
    if (--count_ == 0) done_->Set();
  }

  // Completes on `resumeOn` once no work is under way; at once when none is.
  Task<> WaitAsync(IExecutor& resumeOn) const {
    const std::shared_ptr<AsyncEvent> done = count_ > 0 ? done_ : nullptr;
    if (done) co_await done->WaitAsync(resumeOn);
  }

 private:
  std::int32_t count_ = 0;
  std::shared_ptr<AsyncEvent> done_;
};

}  // namespace pelmorant
