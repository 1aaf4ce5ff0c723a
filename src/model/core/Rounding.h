#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelmorant {

// Rounds to the nearest integer, halves to even (what the design calls "rounded").
// Independent of the floating-point rounding mode.
inline double RoundHalfEven(double x) {
  const double lower = std::floor(x);
  const double diff = x - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

// Rounds to the nearest integer, halves away from zero.
inline double RoundHalfAway(double x) { return std::round(x); }

inline std::int32_t RoundHalfEvenToInt(double x) { return static_cast<std::int32_t>(RoundHalfEven(x)); }
inline std::int32_t RoundHalfAwayToInt(double x) { return static_cast<std::int32_t>(RoundHalfAway(x)); }

// `x` truncated toward zero into Int, saturating at Int's limits; NaN gives 0. A plain cast of
// a double outside the integer's range is undefined behaviour.
template <typename Int>
Int SaturatingCast(double x) {
  if (std::isnan(x)) return 0;
  // The limits of 64-bit integers round up to a power of two as doubles, which is out of range
  // itself, so >= also catches it.
  if (x >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (x <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(x);
}

// `x` rounded (halves to even) into a 32-bit integer, saturating at both of its limits; NaN gives 0.
inline std::int32_t RoundHalfEvenSaturated(double x) { return SaturatingCast<std::int32_t>(RoundHalfEven(x)); }

// `x` truncated toward zero into lo..hi, NaN giving lo: for doubles that become pixel indices,
// which must be finite and in range before they are cast.
inline std::int32_t ClampedIndex(double x, std::int32_t lo, std::int32_t hi) {
  if (!(x > lo)) return lo;
  if (!(x < hi)) return hi;
  return static_cast<std::int32_t>(x);
}

}  // namespace pelmorant
