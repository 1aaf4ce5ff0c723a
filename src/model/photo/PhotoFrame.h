#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/DragHandle.h"
#include "model/core/ValueRecord.h"
#include "model/photo/CropAspect.h"
#include "model/photo/PastedPose.h"
#include "model/photo/PhotoPoint.h"
#include "model/photo/PhotoRect.h"

namespace pelmorant {

// The geometry of one open picture. The source is mirrored left to right (Mirrored), turned by
// clockwise quarter turns (Turns, 0 to 3) into the oriented picture, then straightened by Angle
// whole degrees (-45 to 45, clockwise) about its centre; the canvas is the bounding box of that,
// one canvas unit per source pixel, and Crop lies on the canvas. Every edit returns a new frame.
struct PhotoFrame {
  std::int32_t SourceWidth = 0;
  std::int32_t SourceHeight = 0;
  std::int32_t Turns = 0;
  bool Mirrored = false;
  std::int32_t Angle = 0;
  PhotoRect Crop;

  // No turns, no mirroring, angle 0, the whole picture as the crop.
  static PhotoFrame Start(std::int32_t sourceWidth, std::int32_t sourceHeight);

  // The source size, sides swapped for an odd number of turns.
  PhotoSize OrientedSize() const;
  double Radians() const;
  // (|cos|, |sin|) of the angle, exactly (1, 0) at angle 0.
  PhotoPoint CosSin() const;
  // The straightened oriented picture's bounding box: (W c + H s, H c + W s).
  PhotoSize CanvasSize() const;

  // A quarter turn clockwise or anticlockwise; the crop turns with the canvas.
  PhotoFrame RotateRight() const;
  PhotoFrame RotateLeft() const;
  // The canvas mirrored left to right (or top to bottom), the crop with it; same canvas size.
  PhotoFrame FlipHorizontal() const;
  PhotoFrame FlipVertical() const;

  // The angle clamped to -45..45, the crop reset to the largest one of the aspect.
  PhotoFrame WithAngle(std::int32_t angle, CropAspect aspect) const;

  // The largest crop of the aspect whose corners stay inside the straightened picture, centred
  // on the canvas.
  PhotoRect LargestCrop(CropAspect aspect) const;

  // The frame with the crop dragged from `start` by (dx, dy) canvas units: moved within the
  // canvas, or resized against the corner opposite the handle, at least 8 x 8 and never inside
  // out, kept to the aspect's ratio within the room beside that corner.
  PhotoFrame DragCrop(PhotoRect start, DragHandle handle, double dx, double dy, CropAspect aspect) const;

  // Points between the source and the canvas; each is the other's inverse.
  PhotoPoint ToCanvas(double x, double y) const;
  PhotoPoint ToSource(double x, double y) const;

  // Layer placements between the source and the canvas; each is the other's inverse for
  // angles in -180..180.
  PastedPose PoseOnCanvas(const PastedPose& placement) const;
  PastedPose PlacementOf(const PastedPose& onCanvas) const;

  static constexpr std::string_view kRecordName = "PhotoFrame";
  static constexpr std::string_view kMemberNames[] = {"SourceWidth", "SourceHeight", "Turns",
                                                      "Mirrored",    "Angle",        "Crop"};
  auto Members() const { return std::tie(SourceWidth, SourceHeight, Turns, Mirrored, Angle, Crop); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PhotoFrame& a, const PhotoFrame& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
