#include "model/audio/AudioClock.h"

#include <limits>

#include "model/core/ArgumentError.h"
#include "model/core/Int128.h"
#include "model/time/Ticks.h"

namespace pelmorant {

std::int64_t AudioClock::Scale(std::int64_t value, std::int64_t multiplier, std::int64_t divisor) {
  if (divisor <= 0) throw ArgumentOutOfRangeError("divide", "The divisor must be greater than zero.");
  const Int128 product = static_cast<Int128>(value) * multiplier;
  const Int128 half = divisor / 2;
  const Int128 quotient = (product >= 0 ? product + half : product - half) / divisor;
  if (quotient > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (quotient < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(quotient);
}

std::int64_t AudioClock::FramesWithin(std::int64_t ticks) {
  if (ticks <= 0) return 0;
  return static_cast<std::int64_t>(static_cast<Int128>(ticks) * kFrameRate / kTicksPerSecond);
}

std::int64_t AudioClock::RecordingTime(std::int64_t stamp, std::int64_t start, std::int64_t offset,
                                       std::int64_t frequency) {
  return offset + Scale(stamp - start, kTicksPerSecond, frequency);
}

}  // namespace pelmorant
