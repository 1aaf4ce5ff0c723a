#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/core/Executor.h"
#include "model/core/Task.h"

namespace pelmorant {

class IClock;

// One step of the quit.
struct QuitStep {
  // Names the step in its default failure line: "Quit: " + Name + " failed: " + the full text.
  std::string Name{};
  std::function<Task<>()> Run{};
  // The start of the failure line, in place of the default one.
  std::string FailureText{};
  // The failure line ends with the exception's message rather than its full text.
  bool MessageOnly = false;
  // A limit in ticks after which the step is left running and the quit goes on (0: none), and
  // the line then logged.
  std::int64_t LimitTicks = 0;
  std::string OverLimitLine{};
};

// Runs the quit's steps in their order, each in its own catch, so that one failing step never
// keeps the later ones (the engine's shutdown among them) from running.
class QuitSteps {
 public:
  using Log = std::function<void(const std::string&)>;

  // Waits continue on `ui`; limits are measured by `clock`.
  QuitSteps(IClock& clock, IExecutor& ui, Log log) : clock_(clock), ui_(ui), log_(std::move(log)) {}

  Task<> RunAsync(std::vector<QuitStep> steps);

  // True once a step was left running past its limit: that work may still touch the program's
  // objects, so the process must end without destroying them.
  bool LeftWorkRunning() const { return leftWorkRunning_; }

 private:
  Task<> RunBoundedAsync(const QuitStep& step);

  IClock& clock_;
  IExecutor& ui_;
  const Log log_;
  bool leftWorkRunning_ = false;
};

}  // namespace pelmorant
