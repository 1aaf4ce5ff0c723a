/*
 * Turns the callbacks of a live source into lists that a test can wait on. Both handlers append
 * under one mutex and notify one condition variable; the waits block on it and the readers return
 * copies. The handlers capture this, so the object must outlive the source's last callback.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/live/ILiveSource.h"

namespace pelmorant::testing {

// Collects what a Live Source delivers: a number read from each frame, and its failures; tests
// wait for counts with a generous cap.
class LiveFrames {
 public:
  explicit LiveFrames(std::function<int(std::span<const std::uint8_t> luma)> numberOf)
      : numberOf_(std::move(numberOf)) {}

  LiveFrameHandler Handler() {
    return [this](const Nv12View& frame) {
      // Read before the lock is taken, so the pixel work does not hold up a waiting test.
      const int number = numberOf_(frame.Luma());
      std::lock_guard lock(mutex_);
      numbers_.push_back(number);
      changed_.notify_all();
    };
  }
  LiveFailureHandler FailureHandler() {
    return [this](const std::string& failure) {
      std::lock_guard lock(mutex_);
      failures_.push_back(failure);
      changed_.notify_all();
    };
  }

  bool WaitFrames(std::size_t count) {
    std::unique_lock lock(mutex_);
    // False after 60 seconds with too few frames. More than count also satisfies it, so Numbers()
    // may return extra ones.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return numbers_.size() >= count; });
  }
  bool WaitFailure() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !failures_.empty(); });
  }
  std::vector<int> Numbers() {
    std::lock_guard lock(mutex_);
    return numbers_;
  }
  std::vector<std::string> Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::function<int(std::span<const std::uint8_t>)> numberOf_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> numbers_;
  std::vector<std::string> failures_;
};

}  // namespace pelmorant::testing
