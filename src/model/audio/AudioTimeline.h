#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace pelmorant {

// Places mixed sound blocks on a recording's time line, so that their times strictly increase.
class AudioTimeline {
 public:
  // `startStamp`: the performance-counter reading at which recording time is `offset` (100-ns).
  AudioTimeline(std::int64_t startStamp, std::int64_t frequency, std::int64_t offset = 0)
      : startStamp_(startStamp), frequency_(frequency), offset_(offset) {}

  // The block's recording time for its first frame's stamp; none (and one more rejected block)
  // when that time is negative or not after the last placed one.
  std::optional<std::int64_t> Place(std::int64_t stamp);

  std::int64_t Rejected() const { return rejected_; }
  std::int64_t LastPlaced() const { return lastPlaced_; }

 private:
  std::int64_t startStamp_;
  std::int64_t frequency_;
  std::int64_t offset_;
  std::int64_t lastPlaced_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t rejected_ = 0;
};

}  // namespace pelmorant
