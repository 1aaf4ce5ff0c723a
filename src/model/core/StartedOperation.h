#pragma once

#include <exception>
#include <memory>
#include <stop_token>

#include "model/core/AsyncEvent.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

// Work that runs from the moment it is started and whose end any number of callers join. A
// Task is lazy and has one awaiter; this is the form to keep where a later caller must join
// work already under way (a second start request joining the running start).
class StartedOperation : public std::enable_shared_from_this<StartedOperation> {
 public:
  // Runs `work` at once, on the calling thread up to its first wait.
  static std::shared_ptr<StartedOperation> Start(Task<> work);
  // An operation that has already ended well.
  static std::shared_ptr<StartedOperation> Completed();

  StartedOperation(const StartedOperation&) = delete;
  StartedOperation& operator=(const StartedOperation&) = delete;

  bool Done() const { return ended_.IsSet(); }

  // Completes on `resumeOn` once the work has ended and rethrows what it threw. A stop of
  // `token` ends the wait (not the work) with OperationCanceled. The join keeps the operation,
  // which its other owners may let go of meanwhile.
  Task<> JoinAsync(IExecutor& resumeOn, std::stop_token token = {});

 private:
  StartedOperation() = default;
  static Task<> Run(Task<> work, std::shared_ptr<StartedOperation> self);
  static Task<> Join(std::shared_ptr<StartedOperation> self, IExecutor& resumeOn, std::stop_token token);

  std::exception_ptr failure_;  // written once, before ended_ is set
  AsyncEvent ended_;
};

}  // namespace pelmorant
