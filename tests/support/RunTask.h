#pragma once

#include <exception>
#include <functional>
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

// Runs `task` to its end, `runUntil` serving the UI thread until its condition holds, and
// rethrows its failure.
inline void RunToEnd(Task<> task, const std::function<void(const std::function<bool()>&)>& runUntil) {
  bool done = false;
  std::exception_ptr failure;
  StartDetached(
      [](Task<> inner, bool& finished, std::exception_ptr& error) -> Task<> {
        try {
          co_await std::move(inner);
        } catch (...) {
          error = std::current_exception();
        }
        finished = true;
      }(std::move(task), done, failure),
      [](std::exception_ptr) {});
  runUntil([&] { return done; });
  if (failure) std::rethrow_exception(failure);
}

}  // namespace pelmorant::testing
