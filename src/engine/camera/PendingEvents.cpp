#include "engine/camera/PendingEvents.h"

namespace pelmorant {

void PendingEvents::RunPending() {
  if (raisingThread_.load(std::memory_order_acquire) == std::this_thread::get_id()) {
    RunQueued();
    return;
  }
  MutexLock raise(raiseLock);
  raisingThread_.store(std::this_thread::get_id(), std::memory_order_release);
  RunQueued();
  raisingThread_.store(std::thread::id(), std::memory_order_release);
}

void PendingEvents::RunQueued() {
  std::vector<std::function<void()>> actions;
  {
    MutexLock tick(tickLock_);
    if (pending_.empty()) return;
    actions.swap(pending_);
  }
  for (const auto& action : actions) action();
}

}  // namespace pelmorant
