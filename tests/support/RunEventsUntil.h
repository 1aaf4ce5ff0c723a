#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace pelmorant::testing {

// Runs this thread's Qt event loop until `done`, for at most a minute; whether `done` came.
inline bool RunEventsUntil(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(60'000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace pelmorant::testing
