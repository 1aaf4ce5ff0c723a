#include "model/faces/FaceReactions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/faces/CropGeometry.h"

namespace pelmorant {
namespace {

// Measurements further apart than this do not continue one another.
constexpr double kMaxReactionGapMs = 1000;
// The baselines are set from the first 1.5 s of measured face.
constexpr double kWarmUpMs = 1500;
// A cue fires at most once in this time.
constexpr double kRefireMs = 5000;
// The baseline falls quickly and rises slowly.
constexpr double kFallingMs = 1000;
constexpr double kRisingMs = 10000;

}  // namespace

FaceReactions::Cue::Cue(double rise, double fall, double holdMs)
    : rise_(rise), fall_(fall), holdMs_(holdMs), lastFired_(-std::numeric_limits<double>::infinity()) {}

void FaceReactions::Cue::ForgetAbove() {
  above_ = false;
  aboveSince_ = 0;
}

bool FaceReactions::Cue::Sample(double now, double dt, double value, bool warmingUp) {
  if (warmingUp) {
    sum_ += value;
    count_ += 1;
    baseline_ = sum_ / count_;
    return false;
  }
  const bool isAbove = value > baseline_ + rise_;
  if (!armed_ && value < baseline_ + fall_) armed_ = true;
  if (isAbove) {
    if (!above_) aboveSince_ = now;
    above_ = true;
  } else {
    ForgetAbove();
    const double tau = value < baseline_ ? kFallingMs : kRisingMs;
    baseline_ += (1 - std::exp(-dt / tau)) * (value - baseline_);
  }
  if (armed_ && above_ && now - aboveSince_ >= holdMs_ && now - lastFired_ >= kRefireMs) {
    armed_ = false;
    lastFired_ = now;
    return true;
  }
  return false;
}

FaceReactions::FaceReactions() : smile_(0.08, 0.04, 500), openMouth_(0.3, 0.15, 700) {}

std::optional<FaceMeasurement> FaceReactions::TryMeasure(std::span<const PointF> landmarks) {
  if (landmarks.size() != static_cast<std::size_t>(CropGeometry::kLandmarkCount)) return std::nullopt;
  const auto eye = [&](std::size_t i, std::size_t j, std::size_t k, std::size_t l) {
    const PointF a = landmarks[i], b = landmarks[j], c = landmarks[k], d = landmarks[l];
    return PointF{(a.X + b.X + c.X + d.X) / 4, (a.Y + b.Y + c.Y + d.Y) / 4};
  };
  const float scale = Distance(eye(0, 6, 12, 18), eye(24, 30, 36, 42));
  if (!(scale > 0.001f)) return std::nullopt;
  const FaceMeasurement measurement{Distance(landmarks[48], landmarks[66]) / scale,
                                    CropGeometry::LipCloseRatio(landmarks)};
  if (!std::isfinite(measurement.MouthWidth) || !std::isfinite(measurement.LipOpening)) return std::nullopt;
  return measurement;
}

std::vector<FaceCue> FaceReactions::Sample(double now, const std::optional<FaceMeasurement>& measurement) {
  if (!measurement) {
    smile_.ForgetAbove();
    openMouth_.ForgetAbove();
    started_ = false;
    last_ = 0;
    return {};
  }
  const double gap = now - last_;
  double dt = 0;
  if (started_ && gap <= kMaxReactionGapMs) {
    dt = std::max(gap, 0.0);
  } else {
    smile_.ForgetAbove();
    openMouth_.ForgetAbove();
  }
  started_ = true;
  last_ = now;
  seen_ += dt;
  const bool warmingUp = seen_ < kWarmUpMs;
  std::vector<FaceCue> fired;
  if (smile_.Sample(now, dt, measurement->MouthWidth, warmingUp)) fired.push_back(FaceCue::Smile);
  if (openMouth_.Sample(now, dt, measurement->LipOpening, warmingUp)) fired.push_back(FaceCue::OpenMouth);
  return fired;
}

}  // namespace pelmorant
