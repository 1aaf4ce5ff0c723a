// Times to pixels and back, for the view model's timeline view and the timeline control alike.
#include "viewmodels/edit/EditTimelineScale.h"

#include <algorithm>
#include <cmath>

#include "model/core/Rounding.h"
#include "model/edit/TimeSums.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr double kSnapPixels = 8;

}  // namespace

TimeSpan RoundedTicks(double ticks) { return TimeSpan(SaturatingCast<std::int64_t>(RoundHalfEven(ticks))); }

double EditRangeX(const EditTimeRange& shown, TimeSpan time, double width) {
  // With 10 s shown from 5 s over 500 pixels, the time 10 s lies at 5 / 10 * 500 = 250. An empty
  // stretch divides by zero in floating point, so the result is infinite or NaN and callers have
  // to test for it.
  return double(SaturatingTimeDifference(time, shown.Start).count()) / double(shown.Length.count()) * width;
}

TimeSpan EditRangeTime(const EditTimeRange& shown, double x, double width) {
  if (!std::isfinite(x) || !std::isfinite(width) || width <= 0) return shown.Start;
  return SaturatingTimeSum(shown.Start, RoundedTicks(double(shown.Length.count()) * (x / width)));
}

TimeSpan EditTimelineScale::TimeAt(double x) const {
  // Tested here as well, because EditRangeTime would answer an unusable width with Shown.Start
  // instead of zero.
  if (!std::isfinite(Width) || !(Width > 0)) return TimeSpan::zero();
  const TimeSpan time = EditRangeTime(Shown, x - kHeaderWidth, Width);
  if (time < TimeSpan::zero()) return TimeSpan::zero();
  return std::min(time, EditLength);
}

// The header column and Shown.Start cancel out in the difference: 10 s shown over 500 pixels give
// 50.
double EditTimelineScale::PixelsPerSecond() const { return XOf(TimeSpan(kTicksPerSecond)) - XOf(TimeSpan::zero()); }

TimeSpan EditTimelineScale::FreeTimeAt(double x) const {
  const double scale = PixelsPerSecond();
  // Written as a negation so that a NaN scale is caught too.
  if (!(scale > 0) || !std::isfinite(scale) || !std::isfinite(x)) return TimeSpan::zero();
  // Measured from time zero, not from Shown.Start. At 50 pixels per second with 5 s at the left
  // edge, zero lies at x -154, so x 96 gives 250 / 50 = 5 s.
  return RoundedTicks((x - XOf(TimeSpan::zero())) / scale * double(kTicksPerSecond));
}

TimeSpan EditTimelineScale::SnapWithin(bool altDown) const {
  const double scale = PixelsPerSecond();
  if (altDown || !(scale > 0) || !std::isfinite(scale)) return TimeSpan::zero();
  return RoundedTicks(kSnapPixels / scale * double(kTicksPerSecond));
}

}  // namespace pelmorant
