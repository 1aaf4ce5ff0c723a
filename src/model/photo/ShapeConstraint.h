#pragma once

#include "model/photo/PhotoPoint.h"

// The constrained ends of lines and shapes drawn while Shift is held.
namespace pelmorant::ShapeConstraint {

// The end snapped to a horizontal, vertical or 45-degree line from start: horizontal when the
// rise is below tan 22.5 degrees of the run, vertical likewise, else diagonal at the mean of
// both distances.
PhotoPoint Snap45(PhotoPoint start, PhotoPoint end);

// The end of a square (or circle) with one corner at start: both sides the longer distance,
// toward end (a zero difference counts as positive).
PhotoPoint Square(PhotoPoint start, PhotoPoint end);

}  // namespace pelmorant::ShapeConstraint
