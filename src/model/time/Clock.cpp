#include "model/time/Clock.h"

#include "model/core/AsyncEvent.h"
#include "model/time/Clocks.h"
#include "platform/core/Threads.h"

namespace pelmorant {
namespace {

class TableOneShotTimer final : public IOneShotTimer {
 public:
  TableOneShotTimer(std::shared_ptr<TimerTable> table, const IClock& clock, std::function<void()> callback)
      : table_(std::move(table)), clock_(clock), id_(table_->Add(std::move(callback))) {}
  ~TableOneShotTimer() override { table_->Remove(id_); }

  void Arm(std::int64_t ticks) override { table_->Arm(id_, clock_.Now(), ticks); }
  void Disarm() override { table_->Disarm(id_); }

 private:
  std::shared_ptr<TimerTable> table_;
  const IClock& clock_;
  TimerTable::Id id_;
};

}  // namespace

Task<void> IClock::DelayAsync(std::int64_t ticks, IExecutor& resumeOn, std::stop_token stop) {
  auto elapsed = std::make_shared<AsyncEvent>();
  const auto timer = CreateTimer([elapsed] { elapsed->Set(); });
  timer->Arm(ticks);
  co_await elapsed->WaitAsync(resumeOn, std::move(stop));
}

std::unique_ptr<IOneShotTimer> IClock::TableTimer(std::shared_ptr<TimerTable> table, const IClock& clock,
                                                  std::function<void()> callback) {
  return std::make_unique<TableOneShotTimer>(std::move(table), clock, std::move(callback));
}

SystemClock::SystemClock() {
  thread_ = std::thread([timers = timers_] {
    NameCurrentThread("Pelmorant timers");
    while (timers->WaitUntilDue(MonotonicTicks)) timers->RunDue(MonotonicTicks());
  });
}

SystemClock::~SystemClock() {
  timers_->Close();
  // Destroyed by one of its own callbacks, the thread ends by itself: it owns what it uses.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

std::int64_t SystemClock::Now() const { return MonotonicTicks(); }

std::unique_ptr<IOneShotTimer> SystemClock::CreateTimer(std::function<void()> callback) {
  return TableTimer(timers_, *this, std::move(callback));
}

}  // namespace pelmorant
