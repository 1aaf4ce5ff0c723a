#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "model/core/Mutex.h"

namespace pelmorant {

// The engine's events found under its tick lock: queued there, raised after the lock is left.
// Queue is called with the tick lock held; RunPending takes the raise lock and then the tick
// lock only to take the queued actions, and runs them in the order queued with the tick lock
// released, so a handler may call back into the engine. A handler's own RunPending (on the
// raising thread) runs what it queued in turn, without taking the raise lock again.
class PendingEvents {
 public:
  explicit PendingEvents(Mutex& tickLock) : tickLock_(tickLock) {}

  // Appends an action; the caller holds the tick lock, which it names so that the lock analysis
  // checks the caller (the body only checks that it is this list's lock).
  void Queue(Mutex& tickLock, std::function<void()> action) REQUIRES(tickLock) NO_THREAD_SAFETY_ANALYSIS {
    if (&tickLock != &tickLock_) throw std::logic_error("Events are queued under the tick lock.");
    pending_.push_back(std::move(action));
  }

  // Runs the queued actions. Nothing is allocated when none are queued.
  void RunPending() EXCLUDES(tickLock_);

  // The raise lock: comes before the tick lock.
  Mutex raiseLock ACQUIRED_BEFORE(tickLock_);

 private:
  void RunQueued() EXCLUDES(tickLock_);

  Mutex& tickLock_;
  std::atomic<std::thread::id> raisingThread_{};
  std::vector<std::function<void()>> pending_ GUARDED_BY(tickLock_);
};

}  // namespace pelmorant
