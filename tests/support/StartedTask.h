#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"

namespace pelmorant::testing {

// A task started at once, whose end a test awaits later while serving its dispatcher: several
// can run side by side on one UI thread. A Task<> ends with Value true.
template <typename T>
class StartedTask {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

  explicit StartedTask(Task<T> task) : state_(std::make_shared<State>()) {
    StartDetached(Run(std::move(task), state_), [](std::exception_ptr) {});
  }

  bool Done() const { return state_->Done; }

  // Serves `ui` until the task has ended; gives its value or rethrows its failure.
  Value Wait(ManualDispatcher& ui) const {
    ui.RunUntil([this] { return state_->Done; });
    if (state_->Failure) std::rethrow_exception(state_->Failure);
    return *state_->Result;
  }

 private:
  struct State {
    bool Done = false;
    std::optional<Value> Result;
    std::exception_ptr Failure;
  };

  static Task<> Run(Task<T> task, std::shared_ptr<State> state) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        state->Result = true;
      } else {
        state->Result.emplace(co_await std::move(task));
      }
    } catch (...) {
      state->Failure = std::current_exception();
    }
    state->Done = true;
  }

  std::shared_ptr<State> state_;
};

}  // namespace pelmorant::testing
