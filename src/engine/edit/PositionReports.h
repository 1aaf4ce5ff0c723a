#pragma once

#include <functional>
#include <memory>

#include "platform/core/Threads.h"

namespace pelmorant {

// The preview's position timer: a thread "Pelmorant edit reports" that calls `report` every
// 50 ms while started, and once when stopped. `report` runs on that thread only, one call at a
// time, and must share ownership of what it touches.
class PositionReports {
 public:
  explicit PositionReports(std::function<void()> report);
  // Closes.
  ~PositionReports();
  PositionReports(const PositionReports&) = delete;
  PositionReports& operator=(const PositionReports&) = delete;

  // Reports every 50 ms from now on.
  void Start();
  // Stops the periodic reports and reports once.
  void StopAndReportOnce();
  // Ends the thread and waits for a report that is running, unless called from a report itself;
  // no report starts afterwards.
  void Close();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
  BoundedThread thread_;
};

}  // namespace pelmorant
