#include "model/persona/PersonaDriver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/core/ArgumentError.h"
#include "model/persona/PersonaMotion.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kLandmarkCropSide = 224;
constexpr std::int32_t kMotionCropSide = 256;
constexpr double kFirstPassScale = 3.0;
constexpr double kTrackingScale = 1.5;
constexpr double kMotionScale = 2.2;
constexpr double kCropShift = -0.1;
// Passes from the new landmarks after the first one from the detector's five points.
constexpr int kRefinements = 2;

bool AllFinite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); });
}

}  // namespace

PersonaDriver::PersonaDriver(std::shared_ptr<IPersonaNetworks> networks, std::shared_ptr<const PersonaSource> source,
                             std::int32_t detectEvery)
    : networks_(std::move(networks)), source_(std::move(source)), detectEvery_(detectEvery) {
  if (detectEvery < 1) throw ArgumentOutOfRangeError("detectEvery");
  if (!networks_) throw ArgumentError("The networks are required.", "networks");
  if (!source_) throw ArgumentError("The source is required.", "source");
}

DriveOutcome PersonaDriver::Drive(const Nv12View& frame, std::span<float> drivingKeypoints) {
  if (drivingKeypoints.size() < MotionInfo::kKeypointValues) {
    throw ArgumentError("Need room for " + std::to_string(MotionInfo::kKeypointValues) + " keypoints.",
                        "drivingKeypoints");
  }
  ++frameCount_;
  const bool tracking = tracking_;
  tracking_ = false;
  const DriveOutcome landmarks = tracking && frameCount_ % detectEvery_ != 0
                                     ? LandmarkPass(frame, tracked_, kTrackingScale)
                                     : DetectAndTakeLandmarks(frame, tracking);
  if (landmarks != DriveOutcome::Driven) return landmarks;

  Affine2x3 crop;
  if (!CropGeometry::TryCropMatrix(tracked_, kMotionCropSide, kMotionScale, kCropShift, false, crop)) {
    return DriveOutcome::NoFace;
  }
  tracking_ = true;
  networks_->Motion(frame, crop, current_);
  if (!current_.IsFinite()) {
    tracking_ = false;
    return DriveOutcome::BadNumbers;
  }
  if (!hasReference_) {
    reference_.CopyFrom(current_);
    hasReference_ = true;
  }
  PersonaMotion::Relative(source_->Motion, reference_, current_, drivingKeypoints);
  PersonaMotion::StitchingInput(source_->PosedKeypoints, drivingKeypoints, stitchingInput_);
  networks_->Stitch(stitchingInput_, stitchingOutput_);
  if (!AllFinite(stitchingOutput_)) return DriveOutcome::BadNumbers;
  PersonaMotion::ApplyStitching(drivingKeypoints, stitchingOutput_);
  if (source_->KeypointOffset) PersonaMotion::AddDelta(drivingKeypoints, *source_->KeypointOffset);
  return DriveOutcome::Driven;
}

DriveOutcome PersonaDriver::DetectAndTakeLandmarks(const Nv12View& frame, bool tracking) {
  const auto faces = networks_->Detect(frame);
  if (faces.empty()) return DriveOutcome::NoFace;
  const DetectedFace face = faces.front();
  if (tracking && CropGeometry::TrackIsOnFace(tracked_, face.Box)) return LandmarkPass(frame, tracked_, kTrackingScale);
  DriveOutcome result = LandmarkPass(frame, face.Landmarks, kFirstPassScale);
  for (int pass = 0; pass < kRefinements && result == DriveOutcome::Driven; ++pass) {
    result = LandmarkPass(frame, tracked_, kTrackingScale);
  }
  return result;
}

DriveOutcome PersonaDriver::LandmarkPass(const Nv12View& frame, std::span<const PointF> points,
                                         double scale) {
  Affine2x3 crop;
  if (!CropGeometry::TryCropMatrix(points, kLandmarkCropSide, scale, kCropShift, true, crop)) {
    return DriveOutcome::NoFace;
  }
  networks_->Landmarks(frame, crop, scratch_);
  const bool finite = std::all_of(scratch_.begin(), scratch_.end(),
                                  [](const PointF& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
  if (!finite) return DriveOutcome::BadNumbers;
  tracked_ = scratch_;
  return DriveOutcome::Driven;
}

}  // namespace pelmorant
