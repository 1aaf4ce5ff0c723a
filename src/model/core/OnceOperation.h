#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <stop_token>

#include "model/core/AsyncEvent.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

// An operation that runs at most once, started by whichever caller comes first, and whose end
// any number of callers await, from a coroutine or by blocking. Its outcome is success or the
// exception the work threw, which every waiter receives.
class OnceOperation {
 public:
  OnceOperation() = default;
  OnceOperation(const OnceOperation&) = delete;
  OnceOperation& operator=(const OnceOperation&) = delete;

  // Posts `work` to `executor` the first time; later calls do nothing. True for the first call.
  bool Start(IExecutor& executor, std::function<void()> work);

  bool Started() const { return started_.load(std::memory_order_acquire); }
  // True once the work has ended, as soon as a blocking `Wait` would return.
  bool Finished() const;

  // Completes on `resumeOn` once the work has ended; throws what the work threw. A stop of
  // `token` ends the wait (not the work) with OperationCanceled.
  Task<> WaitAsync(IExecutor& resumeOn, std::stop_token token = {});

  // Blocks until the work has ended; throws what the work threw. Never call it from the work's
  // own executor thread while that executor has no other thread to run it.
  void Wait();
  // Blocks until the work has ended or `timeout` has passed: false on the time-out; throws what
  // the work threw when it ended in time.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  void Finish(std::exception_ptr failure);
  void RethrowFailure() const;

  std::atomic<bool> started_{false};
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::exception_ptr failure_;
  AsyncEvent finished_;
};

}  // namespace pelmorant
