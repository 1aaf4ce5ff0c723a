#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace pelmorant {

// The server's most recent output lines, both streams in arrival order, at most `limit`.
class LlamaOutputTail {
 public:
  explicit LlamaOutputTail(std::size_t limit) : limit_(limit) {}

  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    while (lines_.size() > limit_) lines_.pop_front();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
  }

 private:
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

}  // namespace pelmorant
