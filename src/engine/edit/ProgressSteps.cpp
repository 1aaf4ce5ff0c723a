/*
 * Reports a position as a share of the length, passing it on only when the truncated whole percent
 * changes.
 */
#include "engine/edit/ProgressSteps.h"

#include <algorithm>

namespace pelmorant {

void ProgressSteps::Reached(std::int64_t end) {
  const double fraction = length_ > 0 ? std::clamp(double(end) / double(length_), 0.0, 1.0) : 0.0;
  const int whole = static_cast<int>(fraction * 100.0);
  if (whole == lastPercent_ || whole >= 100) return;
  lastPercent_ = whole;
  percent_.Report(fraction * 100.0);
}

}  // namespace pelmorant
