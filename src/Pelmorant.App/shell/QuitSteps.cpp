#include "Pelmorant.App/shell/QuitSteps.h"

#include <exception>
#include <stop_token>

#include "model/core/Cancellation.h"
#include "model/core/ExceptionText.h"
#include "model/core/StartedOperation.h"
#include "model/time/Clock.h"

namespace pelmorant {
namespace {

// Runs a copy of the step's function, kept as long as the work runs: work left running past
// its limit outlives the step list.
Task<> RunKept(std::shared_ptr<const std::function<Task<>()>> run) { co_await (*run)(); }

}  // namespace

Task<> QuitSteps::RunAsync(std::vector<QuitStep> steps) {
  for (const QuitStep& step : steps) {
    std::exception_ptr failure;
    try {
      if (step.LimitTicks > 0) {
        co_await RunBoundedAsync(step);
      } else {
        co_await step.Run();
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    const std::string start = step.FailureText.empty() ? "Quit: " + step.Name + " failed: " : step.FailureText;
    log_(start + (step.MessageOnly ? ExceptionMessage(failure) : DescribeException(failure)));
  }
}

Task<> QuitSteps::RunBoundedAsync(const QuitStep& step) {
  const std::shared_ptr<StartedOperation> work =
      StartedOperation::Start(RunKept(std::make_shared<const std::function<Task<>()>>(step.Run)));
  std::stop_source limit;
  const auto timer = clock_.CreateTimer([limit]() mutable { limit.request_stop(); });
  timer->Arm(step.LimitTicks);
  bool overLimit = false;
  try {
    co_await work->JoinAsync(ui_, limit.get_token());
  } catch (const OperationCanceled&) {
    // Work that ended as the limit passed, or was cancelled itself, gives its own outcome.
    overLimit = !work->Done();
  }
  if (!overLimit) {
    co_await work->JoinAsync(ui_);
    co_return;
  }
  leftWorkRunning_ = true;
  log_(step.OverLimitLine);
}

}  // namespace pelmorant
