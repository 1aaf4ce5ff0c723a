#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace pelmorant {

// The costs of captures and ticks in counter units, and the delay of captures.
class ScreenRecorderStats {
 public:
  struct Bucket {
    std::int64_t Count = 0;
    std::int64_t Total = 0;
    std::int64_t Maximum = 0;
  };

  // Counts one cost (counter units) in `bucket` (&ScreenRecorderStats::Capture or ::Tick).
  void Add(Bucket ScreenRecorderStats::*bucket, std::int64_t cost) {
    std::lock_guard lock(mutex_);
    Bucket& b = this->*bucket;
    ++b.Count;
    b.Total += cost;
    b.Maximum = std::max(b.Maximum, cost);
  }
  void AddSkew(std::int64_t ticks) {
    std::lock_guard lock(mutex_);
    smallestSkew_ = std::min(smallestSkew_, ticks);
    largestSkew_ = std::max(largestSkew_, ticks);
  }
  // "none", or "avg A ms, max M ms over N".
  std::string Describe(Bucket ScreenRecorderStats::*bucket, std::int64_t frequency) {
    std::lock_guard lock(mutex_);
    const Bucket& b = this->*bucket;
    if (b.Count == 0) return "none";
    return fmt::format("avg {:.2f} ms, max {:.2f} ms over {}",
                       double(b.Total) * 1000.0 / double(frequency) / double(b.Count),
                       double(b.Maximum) * 1000.0 / double(frequency), b.Count);
  }
  std::string DescribeSkew() {
    std::lock_guard lock(mutex_);
    if (smallestSkew_ > largestSkew_) return "no frames";
    return fmt::format("frames reached us {:.2f} to {:.2f} ms after their SystemRelativeTime",
                       double(smallestSkew_) / 10'000.0, double(largestSkew_) / 10'000.0);
  }

  Bucket Capture;
  Bucket Tick;

 private:
  std::mutex mutex_;
  std::int64_t smallestSkew_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t largestSkew_ = std::numeric_limits<std::int64_t>::min();
};

}  // namespace pelmorant
