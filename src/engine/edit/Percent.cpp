/*
 * Scales a percentage to a fraction and passes it on, or does nothing without a sink.
 */
#include "engine/edit/Percent.h"

#include <algorithm>
#include <cmath>

namespace pelmorant {

void Percent::Report(double percent) const {
  if (!inner_) return;
  // NaN is tested first because clamp would let it through.
  const double fraction = std::isnan(percent) ? 0.0 : std::clamp(percent / 100.0, 0.0, 1.0);
  inner_(fraction);
}

}  // namespace pelmorant
