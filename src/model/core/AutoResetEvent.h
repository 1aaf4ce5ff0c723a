#pragma once

#include <atomic>

namespace pelmorant {

// A signal that one thread waits for and others set without ever blocking: Wait returns once
// the event was set since the last Wait returned, and clears it. Setting it twice before a wait
// wakes that wait once.
class AutoResetEvent {
 public:
  void Set() {
    set_.store(true, std::memory_order_release);
    set_.notify_one();
  }

  void Wait() {
    while (!set_.exchange(false, std::memory_order_acquire)) set_.wait(false, std::memory_order_acquire);
  }

 private:
  std::atomic<bool> set_{false};
};

}  // namespace pelmorant
