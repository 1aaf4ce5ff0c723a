#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

// Runs blocking `work` on `worker` and continues on `back`, where the awaiter receives its result
// or its exception: `co_await RunOffThread<Result<>>(pool, ui, [] { return Blocking(); });`.
// Both executors must outlive the operation.
template <typename R>
Task<R> RunOffThread(IExecutor& worker, IExecutor& back, std::function<R()> work) {
  co_await ResumeOn(worker);
  std::optional<R> result;
  std::exception_ptr failure;
  try {
    result.emplace(work());
  } catch (...) {
    failure = std::current_exception();
  }
  co_await ResumeOn(back);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

}  // namespace pelmorant
