#include "model/photo/ShapeConstraint.h"

#include <algorithm>
#include <cmath>

namespace pelmorant::ShapeConstraint {

namespace {

// The sign of a difference, a zero difference counting as positive.
double SignOf(double difference) { return difference < 0 ? -1.0 : 1.0; }

// start moved by the distance in each axis toward end.
PhotoPoint Toward(PhotoPoint start, PhotoPoint end, double distance) {
  return {start.X + SignOf(end.X - start.X) * distance, start.Y + SignOf(end.Y - start.Y) * distance};
}

}  // namespace

PhotoPoint Snap45(PhotoPoint start, PhotoPoint end) {
  constexpr double kTan22_5 = 0.41421356237309515;
  const double dx = std::abs(end.X - start.X), dy = std::abs(end.Y - start.Y);
  if (dy < kTan22_5 * dx) return {end.X, start.Y};
  if (dx < kTan22_5 * dy) return {start.X, end.Y};
  return Toward(start, end, (dx + dy) / 2);
}

PhotoPoint Square(PhotoPoint start, PhotoPoint end) {
  return Toward(start, end, std::max(std::abs(end.X - start.X), std::abs(end.Y - start.Y)));
}

}  // namespace pelmorant::ShapeConstraint
