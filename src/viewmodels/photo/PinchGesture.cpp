#include "viewmodels/photo/PinchGesture.h"

#include <algorithm>
#include <cmath>

namespace pelmorant {

const PinchGesture::Point* PinchGesture::Find(std::int32_t id) const {
  const auto found = std::find_if(points_.begin(), points_.end(), [id](const Point& p) { return p.Id == id; });
  return found == points_.end() ? nullptr : &*found;
}

bool PinchGesture::Has(std::int32_t id) const { return Find(id) != nullptr; }

bool PinchGesture::Down(std::int32_t id, double x, double y) {
  std::erase_if(points_, [id](const Point& p) { return p.Id == id; });
  points_.push_back({x, y, id});
  if (active_ || points_.size() != 2) return false;
  const Point& a = points_[0];
  const Point& b = points_[1];
  active_ = true;
  startDistance_ = std::hypot(b.X - a.X, b.Y - a.Y);
  startCentreX_ = (a.X + b.X) / 2;
  startCentreY_ = (a.Y + b.Y) / 2;
  firstId_ = a.Id;
  secondId_ = b.Id;
  return true;
}

std::optional<PinchGesture::Result> PinchGesture::Move(std::int32_t id, double x, double y) {
  const auto found = std::find_if(points_.begin(), points_.end(), [id](const Point& p) { return p.Id == id; });
  if (found == points_.end()) return std::nullopt;
  found->X = x;
  found->Y = y;
  if (!active_ || (id != firstId_ && id != secondId_)) return std::nullopt;
  const Point& a = *Find(firstId_);
  const Point& b = *Find(secondId_);
  const double distance = std::hypot(b.X - a.X, b.Y - a.Y);
  return Result{startDistance_ < 1 ? 1 : distance / startDistance_, startCentreX_, startCentreY_, (a.X + b.X) / 2,
                (a.Y + b.Y) / 2};
}

void PinchGesture::Up(std::int32_t id) {
  std::erase_if(points_, [id](const Point& p) { return p.Id == id; });
  if (active_ && (id == firstId_ || id == secondId_)) {
    active_ = false;
    startDistance_ = startCentreX_ = startCentreY_ = 0;
    firstId_ = secondId_ = 0;
  }
}

}  // namespace pelmorant
