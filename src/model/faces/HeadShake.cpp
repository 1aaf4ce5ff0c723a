#include "model/faces/HeadShake.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmorant {
namespace {

// Samples further apart than this do not continue one another.
constexpr double kMaxShakeGapMs = 400;
// A swing back by this much (in eye distances) is a turn.
constexpr double kTurn = 0.25;
// Before the first swing, the way out from the start counts as a turn from this far.
constexpr double kFirstTurn = 0.125;
// Turns older than this are forgotten.
constexpr double kTurnWindowMs = 1200;
// After a shake, samples only restart the watch for this long.
constexpr double kQuietMs = 3000;

}  // namespace

HeadShake::HeadShake() : quietUntil_(-std::numeric_limits<double>::infinity()) { turns_.reserve(16); }

std::optional<double> HeadShake::Yaw(std::span<const PointF> points) {
  if (points.size() != 5) return std::nullopt;
  const PointF left = points[0], right = points[1], nose = points[2];
  const float d = Distance(left, right);
  if (!(d > 0.001f)) return std::nullopt;
  const float midX = (left.X + right.X) / 2, midY = (left.Y + right.Y) / 2;
  const float dot = (nose.X - midX) * (right.X - left.X) + (nose.Y - midY) * (right.Y - left.Y);
  const double yaw = static_cast<double>(dot) / (static_cast<double>(d) * d);
  if (!std::isfinite(yaw)) return std::nullopt;
  return yaw;
}

void HeadShake::Restart(double now, double yaw) {
  turns_.clear();
  direction_ = 0;
  start_ = min_ = max_ = yaw;
  minTime_ = maxTime_ = now;
}

bool HeadShake::Sample(double now, std::optional<double> yaw) {
  if (!yaw || !std::isfinite(*yaw)) {
    started_ = false;
    last_ = 0;
    return false;
  }
  const double y = *yaw;
  const bool restart = !started_ || now - last_ > kMaxShakeGapMs || now < last_ || now < quietUntil_;
  started_ = true;
  last_ = now;
  if (restart) {
    Restart(now, y);
    return false;
  }
  if (direction_ != 0) {
    if ((y - extreme_) * direction_ >= 0) {
      extreme_ = y;
      extremeTime_ = now;
    } else if ((extreme_ - y) * direction_ >= kTurn) {
      turns_.push_back(extremeTime_);
      direction_ = -direction_;
      extreme_ = y;
      extremeTime_ = now;
    }
  } else {
    if (y < min_) min_ = y, minTime_ = now;
    if (y > max_) max_ = y, maxTime_ = now;
    if (y - min_ >= kTurn) {
      if (start_ - min_ >= kFirstTurn) turns_.push_back(minTime_);
      direction_ = 1;
      extreme_ = y;
      extremeTime_ = now;
    } else if (max_ - y >= kTurn) {
      if (max_ - start_ >= kFirstTurn) turns_.push_back(maxTime_);
      direction_ = -1;
      extreme_ = y;
      extremeTime_ = now;
    }
  }
  std::erase_if(turns_, [&](double time) { return time < now - kTurnWindowMs; });
  if (direction_ != 0 && turns_.size() >= 2) {
    quietUntil_ = now + kQuietMs;
    Restart(now, y);
    return true;
  }
  return false;
}

}  // namespace pelmorant
