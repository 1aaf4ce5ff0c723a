/*
 * Turns performance-counter stamps into recording times and refuses a block that would not move
 * the time line forward.
 */
#include "model/audio/AudioTimeline.h"

#include "model/audio/AudioClock.h"

namespace pelmorant {

std::optional<std::int64_t> AudioTimeline::Place(std::int64_t stamp) {
  const std::int64_t time = AudioClock::RecordingTime(stamp, startStamp_, offset_, frequency_);
  if (time < 0 || time <= lastPlaced_) {
    ++rejected_;
    return std::nullopt;
  }
  lastPlaced_ = time;
  return time;
}

}  // namespace pelmorant
