#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/time/Clock.h"
#include "model/time/TimerTable.h"

namespace pelmorant::testing {

// A clock that stands still until the test moves it; the timers that fall due run on the
// thread that moves it.
class ManualClock final : public IClock {
 public:
  std::int64_t Now() const override { return now_.load(); }
  std::unique_ptr<IOneShotTimer> CreateTimer(std::function<void()> callback) override {
    return TableTimer(timers_, *this, std::move(callback));
  }

  // Moves the time on and runs what fell due.
  void Advance(std::int64_t ticks) {
    now_ += ticks;
    timers_->RunDue(now_.load());
  }

  // Waits up to `cap` until some timer is armed for `ticks`; returns whether one is.
  bool WaitUntilArmedFor(std::int64_t ticks, std::chrono::milliseconds cap = std::chrono::seconds(20)) {
    return timers_->WaitUntilArmedFor(ticks, cap);
  }

 private:
  std::atomic<std::int64_t> now_{1'000'000'000};
  std::shared_ptr<TimerTable> timers_ = std::make_shared<TimerTable>();
};

}  // namespace pelmorant::testing
