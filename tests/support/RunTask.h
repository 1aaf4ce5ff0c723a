#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"

namespace pelmorant::testing {

// Runs `task` to its end while this thread serves `ui`, and gives its result or rethrows its
// failure.
template <typename T>
T RunOnDispatcher(ManualDispatcher& ui, Task<T> task) {
  std::optional<T> result;
  std::exception_ptr failure;
  bool done = false;
  auto finish = [](Task<T> inner, std::optional<T>& out, std::exception_ptr& error, bool& flag) -> Task<void> {
    try {
      out.emplace(co_await std::move(inner));
    } catch (...) {
      error = std::current_exception();
    }
    flag = true;
  };
  StartDetached(finish(std::move(task), result, failure, done), [](std::exception_ptr) {});
  ui.RunUntil([&] { return done; });
  if (failure) std::rethrow_exception(failure);
  return std::move(*result);
}

}  // namespace pelmorant::testing
