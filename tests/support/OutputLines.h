#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pelmorant::testing {

// Collects the lines a started program writes, from its reader thread, for the test to wait on.
class OutputLines {
 public:
  std::function<void(std::string_view)> Handler() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      added_.notify_all();
    };
  }

  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // Waits (with a generous cap unless given one) until `done` holds for the lines so far; returns
  // whether it did.
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done,
                 std::chrono::milliseconds cap = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, cap, [&] { return done(lines_); });
  }

  // Waits for a first line and returns it; empty when none came.
  std::string First() {
    if (!WaitUntil([](const auto& lines) { return !lines.empty(); })) return {};
    std::lock_guard lock(mutex_);
    return lines_.front();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
};

// How many of `lines` start with `start`.
inline std::size_t CountStarting(const std::vector<std::string>& lines, std::string_view start) {
  std::size_t count = 0;
  for (const std::string& line : lines) count += line.starts_with(start) ? 1 : 0;
  return count;
}

}  // namespace pelmorant::testing
