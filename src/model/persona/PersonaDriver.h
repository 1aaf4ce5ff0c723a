#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "model/faces/CropGeometry.h"
#include "model/frames/Nv12View.h"
#include "model/persona/IPersonaNetworks.h"
#include "model/persona/MotionInfo.h"
#include "model/persona/PersonaSource.h"

namespace pelmorant {

// What driving one camera frame gave.
enum class DriveOutcome : std::int32_t {
  // The keypoints were written.
  Driven = 0,
  NoFace = 1,
  // A network returned infinite or NaN values.
  BadNumbers = 2,
};

// Drives the Persona photo's 21 keypoints from the face in the camera picture: it finds and
// tracks the face, takes its landmarks, reads its motion and transfers the change from a
// reference frame onto the photo's own motion, corrected by the stitching network. Every
// buffer is made here, so a frame allocates nothing; the Persona's worker thread only.
class PersonaDriver {
 public:
  // Detection runs on frames whose count is a multiple of `detectEvery` and whenever the face
  // is not being tracked.
  PersonaDriver(std::shared_ptr<IPersonaNetworks> networks, std::shared_ptr<const PersonaSource> source,
                std::int32_t detectEvery);

  // Drives one frame; the first 63 values of `drivingKeypoints` hold the driven keypoints when
  // the result is Driven (unstitched ones after a stitching failure).
  DriveOutcome Drive(const Nv12View& frame, std::span<float> drivingKeypoints);

  // The next driven frame becomes the new neutral pose.
  void ResetReference() { hasReference_ = false; }

 private:
  using Landmarks = std::array<PointF, CropGeometry::kLandmarkCount>;

  DriveOutcome DetectAndTakeLandmarks(const Nv12View& frame, bool tracking);
  DriveOutcome LandmarkPass(const Nv12View& frame, std::span<const PointF> points, double scale);

  std::shared_ptr<IPersonaNetworks> networks_;
  std::shared_ptr<const PersonaSource> source_;
  std::int32_t detectEvery_;
  std::int64_t frameCount_ = 0;
  Landmarks tracked_{};
  Landmarks scratch_{};
  MotionInfo reference_;
  bool hasReference_ = false;
  MotionInfo current_;
  std::array<float, 2 * MotionInfo::kKeypointValues> stitchingInput_{};
  std::array<float, MotionInfo::kKeypointValues + 2> stitchingOutput_{};
  bool tracking_ = false;
};

}  // namespace pelmorant
