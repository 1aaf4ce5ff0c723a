#pragma once

#include <array>

#include "model/photo/PhotoPoint.h"

// The shapes of curved and tapered arrows, shared by the mark painter and the canvas. Points
// are on the canvas, y down.
namespace pelmorant::ArrowGeometry {

// The control point of a curved arrow: the midpoint plus 0.3 x (end.y - start.y,
// -(end.x - start.x)), so the curve bows to the left of the direction of travel.
PhotoPoint CurveControl(PhotoPoint start, PhotoPoint end);

// The quadratic Bezier point (1 - t)^2 p0 + 2 (1 - t) t p1 + t^2 p2.
PhotoPoint CurveAt(PhotoPoint p0, PhotoPoint p1, PhotoPoint p2, double t);

// The unit vector toward end from the curve's control point (curved) or from start; (1, 0)
// when they lie closer than 1e-9.
PhotoPoint EndDirection(PhotoPoint start, PhotoPoint end, bool curved);

// The corners of a tapered shaft: start + n w0 / 2, end + n w1 / 2, end - n w1 / 2,
// start - n w0 / 2, with n the straight end direction turned a quarter.
std::array<PhotoPoint, 4> Taper(PhotoPoint start, PhotoPoint end, double startWidth, double endWidth);

}  // namespace pelmorant::ArrowGeometry
