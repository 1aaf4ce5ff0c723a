#include "engine/edit/EditComposition.h"

#include <algorithm>

#include "model/edit/TimeSums.h"

namespace pelmorant {

TimeSpan CompositionSource::Length() const {
  const TimeSpan trims = SaturatingTimeSum(StartTrim, EndTrim);
  return std::max(TimeSpan::zero(), SaturatingTimeDifference(OriginalDuration, trims));
}

TimeSpan EditComposition::Duration() const {
  TimeSpan duration{};
  for (const CompositionClip& clip : Clips) duration = SaturatingTimeSum(duration, clip.Length);
  return duration;
}

}  // namespace pelmorant
