/*
 * Collects what a relay connection reports through its callbacks, so that a test on one thread can
 * wait for events raised on another. The callbacks and the log sink go through Change, which
 * stores under the mutex and then wakes waiters. The WaitFor family blocks on the same mutex and
 * condition variable until its condition holds, then hands back a copy. The callbacks capture this
 * recorder by pointer, so it must outlive whatever holds them.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/markup/IMarkupRelay.h"

namespace pelmorant::testing {

// What a relay connection handed to its callbacks and wrote to the log, with waits on it.
class MarkupRelayRecorder {
 public:
  MarkupTextReceived Texts() {
    return [this](std::string text) { Change([&] { texts_.push_back(std::move(text)); }); };
  }
  MarkupPictureReceived Pictures() {
    return [this](std::vector<std::uint8_t> bytes) { Change([&] { pictures_.push_back(std::move(bytes)); }); };
  }
  MarkupGuestClosed Closed() {
    return [this](std::int32_t code) { Change([&] { closed_ = code; }); };
  }
  MarkupHostEnded HostEnded() {
    return [this](std::string reason) { Change([&] { hostEnded_ = std::move(reason); }); };
  }
  std::function<void(const std::string&)> Log() {
    return [this](const std::string& line) { Change([&] { log_.push_back(line); }); };
  }

  std::vector<std::string> WaitForTexts(std::size_t count) {
    return WaitFor([&] { return texts_.size() >= count; }, texts_);
  }
  std::vector<std::vector<std::uint8_t>> WaitForPictures(std::size_t count) {
    return WaitFor([&] { return pictures_.size() >= count; }, pictures_);
  }
  std::int32_t WaitForClosed() {
    return *WaitFor([&] { return closed_.has_value(); }, closed_);
  }
  std::string WaitForHostEnded() {
    return *WaitFor([&] { return hostEnded_.has_value(); }, hostEnded_);
  }
  std::vector<std::string> LogLines() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  bool Ended() {
    std::lock_guard lock(mutex_);
    return closed_.has_value() || hostEnded_.has_value();
  }

 private:
  // Notifies after the lock's scope has ended, so a woken waiter can take the mutex at once.
  template <typename Update>
  void Change(Update update) {
    {
      std::lock_guard lock(mutex_);
      update();
    }
    changed_.notify_all();
  }
  template <typename Predicate, typename Value>
  Value WaitFor(Predicate predicate, const Value& value) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping and after each wake-up, so an event recorded before
    // the wait began still counts.
    const bool met = changed_.wait_for(lock, std::chrono::seconds(60), predicate);
    EXPECT_TRUE(met) << "the connection never got there";
    // EXPECT_TRUE records the failure but lets execution go on; throwing keeps WaitForClosed and
    // WaitForHostEnded from dereferencing an empty optional.
    if (!met) throw std::runtime_error("waited in vain");
    // The returned copy is made while the lock is still held.
    return value;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
  std::vector<std::vector<std::uint8_t>> pictures_;
  std::optional<std::int32_t> closed_;
  std::optional<std::string> hostEnded_;
  std::vector<std::string> log_;
};

}  // namespace pelmorant::testing
