#pragma once

#include <optional>
#include <span>

#include "model/core/Points.h"
#include "model/faces/CropGeometry.h"
#include "model/faces/FaceBox.h"
#include "model/frames/Nv12View.h"

namespace pelmorant {

// Finds the user's face on 1920x1080 NV12 camera frames, and on request its landmarks. Used by
// one thread at a time; destroying it releases its models.
class IFaceSensor {
 public:
  virtual ~IFaceSensor() = default;

  // The box of the best face on the frame, else none. Kept, with the face's five points, for
  // the calls below.
  virtual std::optional<FaceBox> Detect(const Nv12View& frame) = 0;

  // The five points of the last detection (eyes, nose tip, mouth corners); false when it found
  // no face.
  virtual bool FivePoints(std::span<PointF, 5> destination) = 0;

  // The landmarks of the face of the last Detect on the same frame; false when there was no face
  // or they could not be computed.
  virtual bool Landmarks(const Nv12View& frame, std::span<PointF, CropGeometry::kLandmarkCount> destination) = 0;
};

}  // namespace pelmorant
