#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "model/core/AsyncEvent.h"
#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

// A value that is set once and awaited by any number of coroutines. The awaiters resume on the
// executor they name, posted there, never inside the call that completes it, so the completing
// code (a window's key handler, say) is not re-entered by what waits for it.
template <typename T>
class OneShotResult {
 public:
  // Sets the value the first time; true then, false (changing nothing) later.
  bool Complete(T value) {
    {
      std::lock_guard lock(state_->Mutex);
      if (state_->Value) return false;
      state_->Value.emplace(std::move(value));
    }
    state_->Done.Set();
    return true;
  }

  bool IsCompleted() const {
    std::lock_guard lock(state_->Mutex);
    return state_->Value.has_value();
  }

  // The value once completed; resumes on `resumeOn`, or ends with OperationCanceled when `token`
  // is stopped first. The wait shares the state, so it may outlive this object.
  Task<T> WaitAsync(IExecutor& resumeOn, std::stop_token token = {}) const { return Wait(state_, resumeOn, token); }

 private:
  struct State {
    std::mutex Mutex;
    std::optional<T> Value;
    AsyncEvent Done;
  };

  static Task<T> Wait(std::shared_ptr<State> state, IExecutor& resumeOn, std::stop_token token) {
    co_await state->Done.WaitAsync(resumeOn, token);
    std::lock_guard lock(state->Mutex);
    co_return *state->Value;
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pelmorant
