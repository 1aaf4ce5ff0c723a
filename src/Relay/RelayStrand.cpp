/*
 * Lets the first posting thread empty the queue.
 */
#include "Relay/RelayStrand.h"

#include <utility>

namespace pelmorant {

void RelayStrand::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(work));
    if (running_) return;
    running_ = true;
  }
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) {
        running_ = false;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Runs unlocked, so work may post to its own strand; that piece runs after it.
    next();
  }
}

}  // namespace pelmorant
