/*
 * Works out the geometry of a rotated rectangle held as centre, size and angle. Corners are
 * reached from the centre along two unit axes, and the box, resizing and hit test all build on
 * those axes or corners. Edits return a changed copy and leave the pose itself alone.
 */
#include "model/photo/PastedPose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/core/Rounding.h"

namespace pelmorant {

namespace {

double RadiansOf(double degrees) { return degrees * std::numbers::pi / 180; }

// The handle's sign along the width: + for the right-hand corners.
double SignX(PastedHandle handle) {
  return handle == PastedHandle::TopRight || handle == PastedHandle::BottomRight ? 1.0 : -1.0;
}

// The handle's sign along the height: + for the bottom corners.
double SignY(PastedHandle handle) {
  return handle == PastedHandle::BottomLeft || handle == PastedHandle::BottomRight ? 1.0 : -1.0;
}

// Relies on the enum's numbering, where diagonal corners add up to 3: TopRight (1) gives
// BottomLeft (2).
PastedHandle Opposite(PastedHandle handle) { return static_cast<PastedHandle>(3 - static_cast<std::int32_t>(handle)); }

// The finite check is needed because infinity equals its own floor.
bool IsWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

// The point that lies sx w / 2 along the first axis and sy h / 2 along the second from `from`.
PhotoPoint Offset(PhotoPoint from, double sx, double w, PhotoPoint axisX, double sy, double h, PhotoPoint axisY) {
  const double alongX = sx * w / 2, alongY = sy * h / 2;
  return {from.X + alongX * axisX.X + alongY * axisY.X, from.Y + alongX * axisX.Y + alongY * axisY.Y};
}

}  // namespace

PhotoPoint PastedPose::AxisX() const {
  const double a = RadiansOf(Angle);
  return {std::cos(a), std::sin(a)};
}

PhotoPoint PastedPose::AxisY() const {
  const double a = RadiansOf(Angle);
  return {-std::sin(a), std::cos(a)};
}

PhotoRect PastedPose::Bounds() const {
  // Starts from a real corner, not from zero, so the box never stretches to the origin.
  const PhotoPoint first = Corner(PastedHandle::TopLeft);
  double left = first.X, right = first.X, top = first.Y, bottom = first.Y;
  for (const PastedHandle handle : {PastedHandle::TopRight, PastedHandle::BottomLeft, PastedHandle::BottomRight}) {
    const PhotoPoint corner = Corner(handle);
    left = std::min(left, corner.X);
    right = std::max(right, corner.X);
    top = std::min(top, corner.Y);
    bottom = std::max(bottom, corner.Y);
  }
  return {left, top, right - left, bottom - top};
}

PastedPose PastedPose::Moved(double dx, double dy) const {
  PastedPose moved = *this;
  moved.X = X + dx;
  moved.Y = Y + dy;
  return moved;
}

PastedPose PastedPose::OnWholePixels() const {
  if (Angle != 0 || !IsWhole(Width) || !IsWhole(Height)) return *this;
  PastedPose snapped = *this;
  // Rounds the left edge, not the centre: X = 10.2 with Width 5 has its edge at 7.7, which goes to
  // 8, so X becomes 10.5.
  snapped.X = RoundHalfEven(X - Width / 2) + Width / 2;
  snapped.Y = RoundHalfEven(Y - Height / 2) + Height / 2;
  return snapped;
}

PhotoPoint PastedPose::Corner(PastedHandle handle) const {
  return Offset({X, Y}, SignX(handle), Width, AxisX(), SignY(handle), Height, AxisY());
}

PastedPose PastedPose::Resized(PastedHandle handle, double dx, double dy, bool keepProportions) const {
  const double sx = SignX(handle), sy = SignY(handle);
  const PhotoPoint fixed = Corner(Opposite(handle));
  const PhotoPoint dragged = Corner(handle);
  const PhotoPoint v{dragged.X + dx - fixed.X, dragged.Y + dy - fixed.Y};
  const PhotoPoint axisX = AxisX(), axisY = AxisY();
  // The sign makes the length positive on the handle's own side; dragging past the fixed corner
  // turns it negative, and the minimum of 4 takes over.
  double w = std::max(4.0, sx * Dot(v, axisX));
  double h = std::max(4.0, sy * Dot(v, axisY));
  if (keepProportions) {
    const double fx = w / Width, fy = h / Height;
    // From 100 x 100 to 150 x 80 the factors are 1.5 and 0.8; 1.5 is further from 1 and wins, as
    // the width does on a tie.
    double f = std::abs(fx - 1) >= std::abs(fy - 1) ? fx : fy;
    // Keeps the shorter side at 4 or more: 200 x 50 cannot go below 0.08, which is 16 x 4.
    f = std::max(f, 4 / std::min(Width, Height));
    w = Width * f;
    h = Height * f;
  }
  // The new centre lies half the new size from the fixed corner, which therefore stays put.
  const PhotoPoint centre = Offset(fixed, sx, w, axisX, sy, h, axisY);
  PastedPose resized = *this;
  resized.X = centre.X;
  resized.Y = centre.Y;
  resized.Width = w;
  resized.Height = h;
  return resized;
}

PastedPose PastedPose::RotatedTowards(double x, double y) const {
  PastedPose rotated = *this;
  // With y downwards, a point straight above has atan2 -90, so adding 90 gives 0; straight left
  // gives 270, normalized to -90.
  rotated.Angle = Normalize(std::atan2(y - Y, x - X) * 180 / std::numbers::pi + 90);
  return rotated;
}

bool PastedPose::Contains(double x, double y) const {
  const PhotoPoint d{x - X, y - Y};
  return std::abs(Dot(d, AxisX())) <= Width / 2 && std::abs(Dot(d, AxisY())) <= Height / 2;
}

// Takes off whole turns: 270 becomes -90, and 180 becomes -180.
double PastedPose::Normalize(double angle) { return angle - std::floor((angle + 180) / 360) * 360; }

}  // namespace pelmorant
