#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "model/core/Executor.h"
#include "model/core/Task.h"
#include "model/time/TimerTable.h"

namespace pelmorant {

// A timer that runs its callback once, some time after it is armed, on its clock's thread.
class IOneShotTimer {
 public:
  // Disarms it; waits for a callback that is running, unless the callback itself destroys it.
  virtual ~IOneShotTimer() = default;
  // Fires once `ticks` from now; arming again moves the time.
  virtual void Arm(std::int64_t ticks) = 0;
  // Fires not at all until armed again.
  virtual void Disarm() = 0;
};

// Where time-driven code reads the time, waits and sets timers: the system's in the program,
// one the test moves by hand in tests.
class IClock {
 public:
  virtual ~IClock() = default;
  // Monotonic 100-ns ticks.
  virtual std::int64_t Now() const = 0;
  // A timer, created disarmed.
  virtual std::unique_ptr<IOneShotTimer> CreateTimer(std::function<void()> callback) = 0;

  // Waits `ticks`, then continues on `resumeOn`; ends with OperationCanceled when `stop` comes
  // first.
  Task<void> DelayAsync(std::int64_t ticks, IExecutor& resumeOn, std::stop_token stop = {});

 protected:
  // A timer kept in `table`, armed at the time `clock` reads.
  static std::unique_ptr<IOneShotTimer> TableTimer(std::shared_ptr<TimerTable> table, const IClock& clock,
                                                   std::function<void()> callback);
};

// The system's monotonic clock; its timers fire on one thread of its own, joined when it goes.
class SystemClock final : public IClock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  std::int64_t Now() const override;
  std::unique_ptr<IOneShotTimer> CreateTimer(std::function<void()> callback) override;

 private:
  std::shared_ptr<TimerTable> timers_ = std::make_shared<TimerTable>();
  std::thread thread_;
};

}  // namespace pelmorant
