#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pelmorant {

// The one-shot timers of one clock: when each is due and what it runs. The clock decides when
// to run the due ones (its own thread, or a test moving the time by hand).
class TimerTable {
 public:
  using Id = std::uint64_t;

  Id Add(std::function<void()> callback);
  // Due `ticks` after `now`; replaces an earlier arming.
  void Arm(Id id, std::int64_t now, std::int64_t ticks);
  void Disarm(Id id);
  // Forgets the timer; waits while its callback runs, unless it runs on the calling thread.
  void Remove(Id id);

  // Runs, one after the other on the calling thread, the callbacks of the timers due by `now`,
  // each disarmed before it runs. Returns how many ran.
  int RunDue(std::int64_t now);

  // Waits until a timer is due by the time `now` gives, or Close. False once closed.
  bool WaitUntilDue(const std::function<std::int64_t()>& now);
  void Close();

  // Waits up to `cap` until some timer is armed for `ticks`; returns whether one is.
  bool WaitUntilArmedFor(std::int64_t ticks, std::chrono::milliseconds cap);

 private:
  struct Entry {
    std::shared_ptr<std::function<void()>> Callback;
    bool Armed = false;
    std::int64_t Due = 0;
    std::int64_t ArmedFor = 0;
  };

  std::optional<std::int64_t> NextDueLocked() const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Id, Entry> entries_;
  Id nextId_ = 1;
  Id running_ = 0;
  std::thread::id runner_;
  bool closed_ = false;
};

}  // namespace pelmorant
