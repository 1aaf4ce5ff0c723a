#include "model/core/OnceOperation.h"

namespace pelmorant {

bool OnceOperation::Start(IExecutor& executor, std::function<void()> work) {
  if (started_.exchange(true, std::memory_order_acq_rel)) return false;
  executor.Post([this, work = std::move(work)] {
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    Finish(failure);
  });
  return true;
}

bool OnceOperation::Finished() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void OnceOperation::Finish(std::exception_ptr failure) {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    failure_ = std::move(failure);
    ended_.notify_all();
  }
  finished_.Set();
}

Task<> OnceOperation::WaitAsync(IExecutor& resumeOn, std::stop_token token) {
  // A named awaiter: g++ 12 may destroy a temporary of a co_await expression twice.
  auto finished = finished_.WaitAsync(resumeOn, std::move(token));
  co_await finished;
  RethrowFailure();
}

void OnceOperation::Wait() {
  {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
  }
  RethrowFailure();
}

bool OnceOperation::WaitFor(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, timeout, [this] { return done_; })) return false;
  }
  RethrowFailure();
  return true;
}

void OnceOperation::RethrowFailure() const {
  std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace pelmorant
