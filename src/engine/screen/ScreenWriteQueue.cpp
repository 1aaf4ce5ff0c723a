/*
 * Hands entries from the producers to the writer thread, with the deque, both counts and the
 * completed flag guarded by one mutex.
 */
#include "engine/screen/ScreenWriteQueue.h"

namespace pelmorant {

bool ScreenWriteQueue::TryAdd(ScreenWriteEntry&& entry, int maxVideo, int maxAudio) {
  {
    std::lock_guard lock(mutex_);
    if (completed_) return false;
    int& count = entry.IsVideo() ? video_ : audio_;
    // Each kind has its own limit, so a backlog of pictures does not make sound be refused.
    if (count >= (entry.IsVideo() ? maxVideo : maxAudio)) return false;
    ++count;
    entries_.push_back(std::move(entry));
  }
  changed_.notify_one();
  return true;
}

bool ScreenWriteQueue::TryTake(ScreenWriteEntry& entry) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !entries_.empty() || completed_; });
  // Empty here means completed, since the wait ends only on one or the other.
  if (entries_.empty()) return false;
  entry = std::move(entries_.front());
  entries_.pop_front();
  --(entry.IsVideo() ? video_ : audio_);
  return true;
}

void ScreenWriteQueue::Complete() {
  {
    std::lock_guard lock(mutex_);
    completed_ = true;
  }
  changed_.notify_all();
}

}  // namespace pelmorant
