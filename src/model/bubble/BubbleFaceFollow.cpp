#include "model/bubble/BubbleFaceFollow.h"

#include <cmath>

namespace pelmorant {
namespace {

constexpr double kDeadZone = 16;
constexpr double kTimeConstant = 0.3;
constexpr double kArrived = 0.5;

}  // namespace

PointD BubbleFaceFollow::Step(const std::optional<FaceBox>& face, double dt) {
  if (!face || !(dt > 0)) return centre_;
  const PointD target{(double{face->X1} + face->X2) / 2, (double{face->Y1} + face->Y2) / 2};
  const double distance = std::hypot(target.X - centre_.X, target.Y - centre_.Y);
  if (!(moving_ || distance >= kDeadZone)) return centre_;
  const double k = 1 - std::exp(-dt / kTimeConstant);
  centre_.X += (target.X - centre_.X) * k;
  centre_.Y += (target.Y - centre_.Y) * k;
  moving_ = (1 - k) * distance >= kArrived;
  if (!moving_) centre_ = target;
  return centre_;
}

}  // namespace pelmorant
