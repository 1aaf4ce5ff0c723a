#include "model/core/StartedOperation.h"

namespace pelmorant {

std::shared_ptr<StartedOperation> StartedOperation::Start(Task<> work) {
  std::shared_ptr<StartedOperation> operation(new StartedOperation());
  // Run catches everything, so the detached start never reports a failure of its own.
  StartDetached(Run(std::move(work), operation), [](std::exception_ptr) {});
  return operation;
}

std::shared_ptr<StartedOperation> StartedOperation::Completed() {
  std::shared_ptr<StartedOperation> operation(new StartedOperation());
  operation->ended_.Set();
  return operation;
}

Task<> StartedOperation::Run(Task<> work, std::shared_ptr<StartedOperation> self) {
  try {
    co_await std::move(work);
  } catch (...) {
    self->failure_ = std::current_exception();
  }
  self->ended_.Set();
}

Task<> StartedOperation::JoinAsync(IExecutor& resumeOn, std::stop_token token) {
  return Join(shared_from_this(), resumeOn, std::move(token));
}

Task<> StartedOperation::Join(std::shared_ptr<StartedOperation> self, IExecutor& resumeOn, std::stop_token token) {
  // A named awaiter: g++ 12 may destroy a temporary of a co_await expression twice.
  auto ended = self->ended_.WaitAsync(resumeOn, std::move(token));
  co_await ended;
  if (self->failure_) std::rethrow_exception(self->failure_);
}

}  // namespace pelmorant
