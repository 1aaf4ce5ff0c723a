#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ValueRecord.h"
#include "model/photo/PhotoPoint.h"
#include "model/photo/PhotoRect.h"

namespace pelmorant {

// A corner grip of a selected layer; the opposite corner of h is 3 - h.
enum class PastedHandle : std::int32_t { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

template <>
struct EnumMembers<PastedHandle> {
  static constexpr std::pair<PastedHandle, std::string_view> All[] = {{PastedHandle::TopLeft, "TopLeft"},
                                                                      {PastedHandle::TopRight, "TopRight"},
                                                                      {PastedHandle::BottomLeft, "BottomLeft"},
                                                                      {PastedHandle::BottomRight, "BottomRight"}};
};

// Where a layer lies: its centre, size, clockwise rotation in degrees and mirroring, in the
// space its owner names (a layer stores it in source pixels; the frame converts it to the canvas).
struct PastedPose {
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  double Angle = 0;
  bool Mirrored = false;

  // The unit vectors along the width, (cos a, sin a), and along the height, (-sin a, cos a).
  PhotoPoint AxisX() const;
  PhotoPoint AxisY() const;

  // The axis-aligned box around the four corners.
  PhotoRect Bounds() const;

  PastedPose Moved(double dx, double dy) const;

  // When the angle is exactly 0 and both sides are whole: moved so that the left and top edges
  // fall on whole units (halves to even). Any other pose is returned as it is.
  PastedPose OnWholePixels() const;

  // The centre plus sx Width / 2 along AxisX and sy Height / 2 along AxisY, (sx, sy) being the
  // handle's signs: TopLeft (-1, -1), TopRight (+1, -1), BottomLeft (-1, +1), BottomRight (+1, +1).
  PhotoPoint Corner(PastedHandle handle) const;

  // The pose after dragging the handle's corner by (dx, dy) since the drag began, the opposite
  // corner fixed: never inverted nor smaller than 4 x 4; with keepProportions scaled by the
  // factor of the side that changed more.
  PastedPose Resized(PastedHandle handle, double dx, double dy, bool keepProportions) const;

  // Turned so that its top points toward the point: straight above gives 0, to the right 90.
  PastedPose RotatedTowards(double x, double y) const;

  // Whether the point lies inside the rotated rectangle, edges included.
  bool Contains(double x, double y) const;

  // The angle in degrees brought into -180 <= a < 180.
  static double Normalize(double angle);

  static constexpr std::string_view kRecordName = "PastedPose";
  static constexpr std::string_view kMemberNames[] = {"X", "Y", "Width", "Height", "Angle", "Mirrored"};
  auto Members() const { return std::tie(X, Y, Width, Height, Angle, Mirrored); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PastedPose& a, const PastedPose& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
