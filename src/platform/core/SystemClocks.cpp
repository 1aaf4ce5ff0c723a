#include "platform/core/SystemClocks.h"

#include <cerrno>
#include <ctime>

#include "platform/core/PlatformError.h"

namespace pelmorant {
namespace {

// Nanoseconds cut to whole ticks, towards the past.
TickDuration FromTimespec(const timespec& ts) {
  return std::chrono::floor<TickDuration>(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

timespec ToTimespec(TickDuration ticks) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(ticks);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(ticks - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

TickDuration Read(clockid_t clock, const char* name) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) PlatformError::ThrowLast(name);
  return FromTimespec(ts);
}

}  // namespace

TickDuration MonotonicClockNow() { return Read(CLOCK_MONOTONIC, "clock_gettime(CLOCK_MONOTONIC)"); }

TickDuration RealtimeClockNow() { return Read(CLOCK_REALTIME, "clock_gettime(CLOCK_REALTIME)"); }

TickDuration LocalUtcOffsetAt(TickDuration sinceUnixEpoch) {
  const time_t t = static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(sinceUnixEpoch).count());
  tm local{};
  if (localtime_r(&t, &local) == nullptr) PlatformError::ThrowLast("localtime_r");
  return std::chrono::seconds(local.tm_gmtoff);
}

void SleepUntilMonotonic(TickDuration deadline) {
  const timespec until = ToTimespec(deadline);
  // A signal interrupts the sleep; the absolute deadline lets it resume where it was.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace pelmorant
