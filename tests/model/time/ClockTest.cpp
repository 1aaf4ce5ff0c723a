#include "model/time/Clock.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "model/core/Cancellation.h"
#include "model/core/ManualDispatcher.h"
#include "model/core/Task.h"
#include "model/time/Ticks.h"
#include "support/ManualClock.h"

namespace pelmorant {
namespace {

using testing::ManualClock;

TEST(ClockTest, AManualTimerFiresOnceWhenItsTimeHasCome) {
  ManualClock clock;
  int fired = 0;
  const auto timer = clock.CreateTimer([&] { ++fired; });
  clock.Advance(kTicksPerSecond);
  EXPECT_EQ(fired, 0) << "created disarmed";
  timer->Arm(10 * kTicksPerSecond);
  clock.Advance(9 * kTicksPerSecond);
  EXPECT_EQ(fired, 0);
  timer->Arm(10 * kTicksPerSecond);  // moves the time
  clock.Advance(2 * kTicksPerSecond);
  EXPECT_EQ(fired, 0);
  clock.Advance(8 * kTicksPerSecond);
  EXPECT_EQ(fired, 1);
  clock.Advance(100 * kTicksPerSecond);
  EXPECT_EQ(fired, 1) << "one shot";
  timer->Arm(kTicksPerSecond);
  timer->Disarm();
  clock.Advance(100 * kTicksPerSecond);
  EXPECT_EQ(fired, 1);
}

TEST(ClockTest, ACallbackMayDestroyItsOwnTimer) {
  ManualClock clock;
  std::unique_ptr<IOneShotTimer> timer;
  timer = clock.CreateTimer([&] { timer.reset(); });
  timer->Arm(1);
  clock.Advance(1);
  EXPECT_EQ(timer, nullptr);
}

Task<void> Delay(IClock& clock, std::int64_t ticks, IExecutor& resumeOn, std::stop_token stop, bool& done) {
  co_await clock.DelayAsync(ticks, resumeOn, stop);
  done = true;
}

TEST(ClockTest, ADelayEndsOnTheExecutorOnceTheTimeHasPassed) {
  ManualClock clock;
  ManualDispatcher dispatcher;
  bool done = false;
  bool failed = false;
  StartDetached(Delay(clock, 250 * kTicksPerMillisecond, dispatcher, {}, done),
                [&](std::exception_ptr) { failed = true; });
  ASSERT_TRUE(clock.WaitUntilArmedFor(250 * kTicksPerMillisecond));
  clock.Advance(249 * kTicksPerMillisecond);
  dispatcher.RunPending();
  EXPECT_FALSE(done);
  clock.Advance(kTicksPerMillisecond);
  EXPECT_FALSE(done) << "continues on the executor";
  dispatcher.RunUntil([&] { return done; });
  EXPECT_FALSE(failed);
}

TEST(ClockTest, AStopEndsADelayAsCancelled) {
  ManualClock clock;
  ManualDispatcher dispatcher;
  std::stop_source stop;
  bool done = false;
  std::exception_ptr failure;
  StartDetached(Delay(clock, kTicksPerHour, dispatcher, stop.get_token(), done),
                [&](std::exception_ptr error) { failure = error; });
  ASSERT_TRUE(clock.WaitUntilArmedFor(kTicksPerHour));
  stop.request_stop();
  dispatcher.RunUntil([&] { return failure != nullptr; });
  EXPECT_THROW(std::rethrow_exception(failure), OperationCanceled);
  EXPECT_FALSE(done);
}

TEST(ClockTest, TheSystemClockFiresOnItsThread) {
  SystemClock clock;
  std::mutex mutex;
  std::condition_variable firedSignal;
  bool fired = false;
  const auto timer = clock.CreateTimer([&] {
    std::lock_guard lock(mutex);
    fired = true;
    firedSignal.notify_all();
  });
  const std::int64_t before = clock.Now();
  timer->Arm(kTicksPerMillisecond);
  std::unique_lock lock(mutex);
  EXPECT_TRUE(firedSignal.wait_for(lock, std::chrono::seconds(20), [&] { return fired; }));
  EXPECT_GE(clock.Now(), before + kTicksPerMillisecond);
}

TEST(ClockTest, TheSystemClockDelaysAndStops) {
  SystemClock clock;
  ManualDispatcher dispatcher;
  bool shortDone = false;
  std::exception_ptr failure;
  const auto keep = [&](std::exception_ptr error) { failure = error; };
  StartDetached(Delay(clock, kTicksPerMillisecond, dispatcher, {}, shortDone), keep);
  dispatcher.RunUntil([&] { return shortDone || failure != nullptr; });
  EXPECT_TRUE(shortDone);
  std::stop_source stop;
  bool longDone = false;
  StartDetached(Delay(clock, kTicksPerHour, dispatcher, stop.get_token(), longDone), keep);
  stop.request_stop();
  dispatcher.RunUntil([&] { return failure != nullptr; });
  EXPECT_FALSE(longDone);
}

}  // namespace
}  // namespace pelmorant
