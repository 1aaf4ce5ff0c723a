#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmorant {

// Follows the touch points on the photo canvas and recognises a two-finger pinch: how far the two
// fingers spread or closed since it began, and their midpoint then and now. Coordinates are the
// canvas's own; a third finger neither starts nor changes a pinch. UI thread only.
class PinchGesture {
 public:
  struct Result {
    double Scale = 1;
    double StartCentreX = 0;
    double StartCentreY = 0;
    double CentreX = 0;
    double CentreY = 0;

    friend bool operator==(const Result&, const Result&) = default;
  };

  bool Has(std::int32_t id) const;
  // True when this point makes exactly two down and so starts a pinch.
  bool Down(std::int32_t id, double x, double y);
  // The pinch's result when the point is one of its two fingers.
  std::optional<Result> Move(std::int32_t id, double x, double y);
  // Lifting a pinching finger ends the pinch.
  void Up(std::int32_t id);

 private:
  struct Point {
    double X = 0;
    double Y = 0;
    std::int32_t Id = 0;
  };

  const Point* Find(std::int32_t id) const;

  std::vector<Point> points_;
  bool active_ = false;
  double startDistance_ = 0;
  double startCentreX_ = 0;
  double startCentreY_ = 0;
  std::int32_t firstId_ = 0;
  std::int32_t secondId_ = 0;
};

}  // namespace pelmorant
