#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <vector>

#include "model/core/Executor.h"
#include "model/core/OneShotResult.h"
#include "model/core/Task.h"

namespace pelmorant::testing {

// The jobs of a fake service: the cancellation each was given, and while Hold is set a wait for
// the test's Finish, oldest first. Not thread-safe: the test's thread uses it.
class HeldJobs {
 public:
  explicit HeldJobs(IExecutor& resumeOn) : resumeOn_(resumeOn) {}

  bool Hold = false;

  // Lets the oldest held job go on.
  void Finish() {
    std::shared_ptr<OneShotResult<bool>> oldest = held_.front();
    held_.erase(held_.begin());
    oldest->Complete(true);
  }
  std::size_t Held() const { return held_.size(); }
  // The cancellation of every job asked for, in order.
  std::vector<std::stop_token> Cancellations;

  // Taken when the job is asked for: its wait while Hold is set, else none.
  std::shared_ptr<OneShotResult<bool>> Take(const std::stop_token& cancellation) {
    Cancellations.push_back(cancellation);
    if (!Hold) return nullptr;
    return held_.emplace_back(std::make_shared<OneShotResult<bool>>());
  }
  // Waits for the job's Finish when it was held; continues on the dispatcher either way.
  Task<void> WaitAsync(std::shared_ptr<OneShotResult<bool>> wait) {
    if (wait) co_await wait->WaitAsync(resumeOn_);
    co_await ResumeOn(resumeOn_);
  }

 private:
  IExecutor& resumeOn_;
  std::vector<std::shared_ptr<OneShotResult<bool>>> held_;
};

}  // namespace pelmorant::testing
