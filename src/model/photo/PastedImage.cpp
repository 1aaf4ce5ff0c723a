/*
 * Maps points between a layer's own pixels and the space its placement is given in. Going out
 * scales about the centre, mirrors, then turns; coming back undoes these in reverse.
 */
#include "model/photo/PastedImage.h"

#include <cmath>
#include <numbers>

namespace pelmorant {

namespace {

double RadiansOf(const PastedPose& pose) { return pose.Angle * std::numbers::pi / 180; }

}  // namespace

PhotoPoint OffsetFromCentre(const PastedPose& placement, double pixelWidth, double pixelHeight, double x, double y) {
  // With 200 pixels shown 100 wide, x = 150 gives u = 100 x 50 / 200 = 25, or -25 when mirrored.
  double u = placement.Width * (x - pixelWidth / 2) / pixelWidth;
  if (placement.Mirrored) u = -u;
  const double v = placement.Height * (y - pixelHeight / 2) / pixelHeight;
  const double a = RadiansOf(placement);
  return Rotated({u, v}, std::cos(a), std::sin(a));
}

PhotoPoint PastedImage::FromLocal(double x, double y) const {
  const PhotoPoint offset = OffsetFromCentre(Placement, Pixels.Width(), Pixels.Height(), x, y);
  return {Placement.X + offset.X, Placement.Y + offset.Y};
}

PhotoPoint PastedImage::ToLocal(double x, double y) const {
  const double a = RadiansOf(Placement);
  // The negated sine turns the point back by the same angle.
  PhotoPoint d = Rotated({x - Placement.X, y - Placement.Y}, std::cos(a), -std::sin(a));
  if (Placement.Mirrored) d.X = -d.X;
  const double pw = Pixels.Width(), ph = Pixels.Height();
  return {pw / 2 + d.X * pw / Placement.Width, ph / 2 + d.Y * ph / Placement.Height};
}

}  // namespace pelmorant
