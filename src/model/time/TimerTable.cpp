#include "model/time/TimerTable.h"

#include "model/time/Ticks.h"

namespace pelmorant {

TimerTable::Id TimerTable::Add(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  const Id id = nextId_++;
  entries_[id].Callback = std::make_shared<std::function<void()>>(std::move(callback));
  return id;
}

void TimerTable::Arm(Id id, std::int64_t now, std::int64_t ticks) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_.at(id);
    entry.Armed = true;
    entry.Due = now + ticks;
    entry.ArmedFor = ticks;
  }
  changed_.notify_all();
}

void TimerTable::Disarm(Id id) {
  std::lock_guard lock(mutex_);
  entries_.at(id).Armed = false;
}

void TimerTable::Remove(Id id) {
  std::unique_lock lock(mutex_);
  entries_.erase(id);
  changed_.wait(lock, [&] { return running_ != id || runner_ == std::this_thread::get_id(); });
}

std::optional<std::int64_t> TimerTable::NextDueLocked() const {
  std::optional<std::int64_t> next;
  for (const auto& [id, entry] : entries_) {
    if (entry.Armed && (!next || entry.Due < *next)) next = entry.Due;
  }
  return next;
}

int TimerTable::RunDue(std::int64_t now) {
  int ran = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    auto due = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.Armed && it->second.Due <= now && (due == entries_.end() || it->second.Due < due->second.Due)) {
        due = it;
      }
    }
    if (due == entries_.end()) return ran;
    due->second.Armed = false;
    const auto callback = due->second.Callback;
    running_ = due->first;
    runner_ = std::this_thread::get_id();
    lock.unlock();
    (*callback)();
    ++ran;
    lock.lock();
    running_ = 0;
    runner_ = {};
    changed_.notify_all();
  }
}

bool TimerTable::WaitUntilDue(const std::function<std::int64_t()>& now) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closed_) return false;
    const auto next = NextDueLocked();
    if (!next) {
      changed_.wait(lock);
      continue;
    }
    const std::int64_t left = *next - now();
    if (left <= 0) return true;
    changed_.wait_for(lock, TickDuration(left));
  }
}

void TimerTable::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool TimerTable::WaitUntilArmedFor(std::int64_t ticks, std::chrono::milliseconds cap) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, cap, [&] {
    for (const auto& [id, entry] : entries_) {
      if (entry.Armed && entry.ArmedFor == ticks) return true;
    }
    return false;
  });
}

}  // namespace pelmorant
