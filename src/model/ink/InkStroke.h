#pragma once

#include <optional>
#include <vector>

#include "model/ink/InkColor.h"
#include "model/ink/InkPoint.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// One pen stroke of a Screen Ink window. Only ScreenInk changes it; others hold it by pointer,
// so a stroke keeps its identity while it grows and after it ended.
class InkStroke {
 public:
  // The points in drawing order: never empty, never two equal points in a row.
  const std::vector<InkPoint>& Points() const { return points_; }
  InkColor Color() const { return color_; }
  // In surface pixels.
  float Width() const { return width_; }
  // The stroke fades out after it ended.
  bool Fading() const { return fading_; }
  // When the pen was lifted, on the Screen Ink clock; absent while it is drawn.
  std::optional<TimeSpan> EndedAt() const { return endedAt_; }

 private:
  friend class ScreenInk;
  InkStroke(InkPoint first, InkColor color, float width, bool fading)
      : points_{first}, color_(color), width_(width), fading_(fading) {}

  std::vector<InkPoint> points_;
  InkColor color_;
  float width_;
  bool fading_;
  std::optional<TimeSpan> endedAt_;
};

}  // namespace pelmorant
