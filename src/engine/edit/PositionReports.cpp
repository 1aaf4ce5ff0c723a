/*
 * Calls a callback from a dedicated thread, periodically while started and once after a stop.
 * Callers set flags under the Core's lock and then wake the thread; Run consumes them under the
 * lock and calls the callback outside it. The thread holds its own reference to the Core, which
 * therefore outlives Run.
 */
#include "engine/edit/PositionReports.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <utility>

#include "model/core/Mutex.h"

namespace pelmorant {
namespace {

constexpr auto kPositionReportPeriod = std::chrono::milliseconds(50);

}  // namespace

struct PositionReports::Core {
  explicit Core(std::function<void()> report) : Report(std::move(report)) {}

  const std::function<void()> Report;
  Mutex Lock;
  std::condition_variable_any Wake;
  bool Periodic GUARDED_BY(Lock) = false;
  bool Once GUARDED_BY(Lock) = false;
  std::chrono::steady_clock::time_point Next GUARDED_BY(Lock);

  void Run(const std::stop_token& stop) EXCLUDES(Lock) {
    for (;;) {
      {
        MutexLock lock(Lock);
        for (;;) {
          // Tested before Once, so closing drops a single report that is still pending.
          if (stop.stop_requested()) return;
          if (Once) break;
          if (Periodic) {
            if (std::chrono::steady_clock::now() >= Next) break;
            Wake.wait_until(Lock, stop, Next, [this]() REQUIRES(Lock) { return Once; });
          } else {
            Wake.wait(Lock, stop, [this]() REQUIRES(Lock) { return Once || Periodic; });
          }
        }
        Once = false;
        // Counted from now rather than from the previous due time: a report that takes 70 ms is
        // followed by one late report, not by a burst catching up.
        if (Periodic) Next = std::chrono::steady_clock::now() + kPositionReportPeriod;
      }
      Report();
    }
  }
};

PositionReports::PositionReports(std::function<void()> report)
    : core_(std::make_shared<Core>(std::move(report))),
      thread_("Pelmorant edit reports", ThreadPriority::Normal,
              [core = core_](std::stop_token stop) { core->Run(stop); }) {}

PositionReports::~PositionReports() { Close(); }

void PositionReports::Start() {
  {
    MutexLock lock(core_->Lock);
    // A second Start leaves the due time alone, so repeated calls cannot keep pushing the next
    // report back.
    if (core_->Periodic) return;
    core_->Periodic = true;
    core_->Next = std::chrono::steady_clock::now() + kPositionReportPeriod;
  }
  core_->Wake.notify_all();
}

void PositionReports::StopAndReportOnce() {
  {
    MutexLock lock(core_->Lock);
    core_->Periodic = false;
    core_->Once = true;
  }
  core_->Wake.notify_all();
}

void PositionReports::Close() { thread_.StopAndWait(); }

}  // namespace pelmorant
