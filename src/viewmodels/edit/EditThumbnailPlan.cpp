/*
 * Chooses the moment and the pixel size for a footage thumbnail using integer arithmetic only, so
 * ties round the same way everywhere. Stored sizes are raised to at least 1 before any division.
 */
#include "viewmodels/edit/EditThumbnailPlan.h"

#include <algorithm>

#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kLongerSide = 160;

// numerator / denominator rounded to the nearest integer, halves to even; both positive.
std::int64_t DivideHalfEven(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t whole = numerator / denominator;
  const std::int64_t twiceRest = (numerator % denominator) * 2;
  if (twiceRest < denominator) return whole;
  if (twiceRest > denominator) return whole + 1;
  // Reached only on an exact half: 5 / 2 gives 2, and 7 / 2 gives 4.
  return whole % 2 == 0 ? whole : whole + 1;
}

// side x 160 / longer, at least 1; sides from 1 to 2^31 keep the product in 64 bits.
std::int32_t Scaled(std::int64_t side, std::int64_t longer) {
  // The minimum matters for very long shapes: a side of 10 beside 4000 scales to 0.4, rounds to 0
  // and becomes 1.
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, DivideHalfEven(side * kLongerSide, longer)));
}

}  // namespace

EditThumbnailPlan ThumbnailPlanFor(const Footage& footage) {
  EditThumbnailPlan plan;
  const std::int64_t length = footage.Length.count();
  // A length of 1.5 s gives 0.75 s, and a negative length is taken as 0.
  plan.At = length < 2 * kTicksPerSecond ? TimeSpan(DivideHalfEven(std::max<std::int64_t>(0, length), 2))
                                         : TimeSpan(kTicksPerSecond);
  const std::int64_t width = std::max<std::int64_t>(1, footage.Width);
  const std::int64_t height = std::max<std::int64_t>(1, footage.Height);
  // A 1920 x 1080 picture takes the second branch and gives 160 x 90; so does a square one, which
  // gives 160 x 160.
  if (width < height) {
    plan.Width = Scaled(width, height);
    plan.Height = static_cast<std::int32_t>(kLongerSide);
  } else {
    plan.Width = static_cast<std::int32_t>(kLongerSide);
    plan.Height = Scaled(height, width);
  }
  return plan;
}

}  // namespace pelmorant
