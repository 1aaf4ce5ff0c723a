#pragma once

#include <span>

#include "model/core/Points.h"
#include "model/faces/Affine2x3.h"
#include "model/faces/FaceBox.h"
#include "model/frames/Nv12View.h"
#include "model/persona/MotionInfo.h"

namespace pelmorant {

// The Persona's networks as the motion driver calls them. Exceptions pass to the caller.
class IPersonaNetworks {
 public:
  virtual ~IPersonaNetworks() = default;

  // The faces in camera pixels, best first; empty when none. The range stays valid until the
  // next Detect.
  virtual std::span<const DetectedFace> Detect(const Nv12View& frame) = 0;

  // Writes 203 camera-pixel landmarks of the face in the 224x224 crop `crop` describes.
  virtual void Landmarks(const Nv12View& frame, const Affine2x3& crop, std::span<PointF> destination) = 0;

  // Fills `motion` from the 256x256 crop `crop` describes.
  virtual void Motion(const Nv12View& frame, const Affine2x3& crop, MotionInfo& motion) = 0;

  // 65 stitching outputs from 126 inputs.
  virtual void Stitch(std::span<const float> input, std::span<float> output) = 0;
};

}  // namespace pelmorant
