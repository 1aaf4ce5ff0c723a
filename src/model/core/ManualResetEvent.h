#pragma once

#include <condition_variable>
#include <stop_token>

#include "model/core/Mutex.h"

namespace pelmorant {

// A signal that stays set until reset: every Wait returns while it is set. Set and Reset never
// block for longer than the event's own lock.
class ManualResetEvent {
 public:
  void Set() EXCLUDES(lock_) {
    {
      MutexLock hold(lock_);
      set_ = true;
    }
    changed_.notify_all();
  }

  void Reset() EXCLUDES(lock_) {
    MutexLock hold(lock_);
    set_ = false;
  }

  bool IsSet() const EXCLUDES(lock_) {
    MutexLock hold(lock_);
    return set_;
  }

  // Waits without limit until the event is set (true) or `stop` is requested (false).
  bool Wait(const std::stop_token& stop) EXCLUDES(lock_) {
    std::unique_lock hold(lock_);
    return changed_.wait(hold, stop, [&]() NO_THREAD_SAFETY_ANALYSIS { return set_; });
  }

 private:
  mutable Mutex lock_;
  std::condition_variable_any changed_;
  bool set_ GUARDED_BY(lock_) = false;
};

}  // namespace pelmorant
