/*
 * Stateless arrow geometry: CurveControl supplies the bend for CurveAt and for EndDirection, whose
 * straight form also orients Taper's shaft.
 */
#include "model/photo/ArrowGeometry.h"

#include <cmath>

namespace pelmorant::ArrowGeometry {

PhotoPoint CurveControl(PhotoPoint start, PhotoPoint end) {
  // From (0, 0) to (10, 0) this gives (5, -3); the curve itself peaks at (5, -1.5).
  return {(start.X + end.X) / 2 + 0.3 * (end.Y - start.Y), (start.Y + end.Y) / 2 + 0.3 * -(end.X - start.X)};
}

PhotoPoint CurveAt(PhotoPoint p0, PhotoPoint p1, PhotoPoint p2, double t) {
  const double u = 1 - t;
  const double a = u * u, b = 2 * u * t, c = t * t;
  return {a * p0.X + b * p1.X + c * p2.X, a * p0.Y + b * p1.Y + c * p2.Y};
}

PhotoPoint EndDirection(PhotoPoint start, PhotoPoint end, bool curved) {
  // A quadratic Bezier reaches its end heading away from its control point.
  const PhotoPoint from = curved ? CurveControl(start, end) : start;
  const double dx = end.X - from.X, dy = end.Y - from.Y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length < 1e-9) return {1, 0};
  return {dx / length, dy / length};
}

std::array<PhotoPoint, 4> Taper(PhotoPoint start, PhotoPoint end, double startWidth, double endWidth) {
  const PhotoPoint d = EndDirection(start, end, false);
  const PhotoPoint n{d.Y, -d.X};
  const auto offset = [&](PhotoPoint p, double width, double side) {
    return PhotoPoint{p.X + side * n.X * width / 2, p.Y + side * n.Y * width / 2};
  };
  // Corners go round the outline in order: (0, 0) to (10, 0) with widths 2 and 6 gives (0, -1),
  // (10, -3), (10, 3), (0, 1).
  return {offset(start, startWidth, 1), offset(end, endWidth, 1), offset(end, endWidth, -1),
          offset(start, startWidth, -1)};
}

}  // namespace pelmorant::ArrowGeometry
