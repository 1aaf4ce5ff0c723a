#include "model/framing/CameraFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/core/Rounding.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kWidth = 1920;
constexpr std::int32_t kHeight = 1080;
constexpr double kCentreX = 960;
constexpr double kCentreY = 540;
// The longest time step; a longer pause of the camera does not count as time without a face.
constexpr std::int64_t kLongestStepTicks = 2'500'000;
// The face counts as gone this long after it was last seen.
constexpr std::int64_t kFaceGoneTicks = 20'000'000;
// Sightings older than this are ignored.
constexpr std::int64_t kOldestSightingTicks = 10'000'000;
// An eased value this close to its target takes it exactly.
constexpr double kZoomSnap = 0.004;
// A pan starts when the target is this share of the configured window's width away.
constexpr double kPanStart = 0.02;
// The face sits this share of a window height above the window's centre.
constexpr double kFaceLift = 0.08000000000000002;

// 2 x (value / 2 rounded, halves away from zero), saturating at the largest 32-bit value.
std::int32_t Even(double value) {
  const double even = 2 * RoundHalfAway(value / 2);
  if (!(even < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::max(even, -2147483648.0));
}

// floor(value) with its lowest bit cleared; 2^31 or more gives 2^31 - 2, NaN gives 0.
std::int32_t EvenFloor(double value) {
  if (std::isnan(value)) return 0;
  const double floored = std::floor(value);
  if (floored >= 2147483648.0) return 2147483646;
  if (floored < -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(floored) & ~1;
}

}  // namespace

CameraFraming::CameraFraming(std::optional<PerformanceClock> clock)
    : clock_(clock ? std::move(*clock) : PerformanceClock::System()) {}

void CameraFraming::SetZoom(double zoom) {
  if (std::isnan(zoom)) return;
  const std::scoped_lock guard(lock_);
  zoom_ = std::clamp(zoom, 1.0, 4.0);
}

void CameraFraming::SetFollowFace(bool follow) {
  const std::scoped_lock guard(lock_);
  followFace_ = follow;
}

void CameraFraming::SetMirror(bool mirror) {
  const std::scoped_lock guard(lock_);
  mirror_ = mirror;
}

void CameraFraming::SetFaceProvider(FaceSource provider) {
  const std::scoped_lock guard(lock_);
  faceProvider_ = std::move(provider);
}

double CameraFraming::Zoom() const {
  const std::scoped_lock guard(lock_);
  return zoom_;
}

bool CameraFraming::FollowFace() const {
  const std::scoped_lock guard(lock_);
  return followFace_;
}

bool CameraFraming::Mirror() const {
  const std::scoped_lock guard(lock_);
  return mirror_;
}

std::pair<std::int32_t, std::int32_t> CameraFraming::Size(double zoom) {
  const std::int32_t width = std::clamp(Even(kWidth / zoom), 2, kWidth);
  const std::int32_t height = std::clamp(Even(width * 9 * 0.0625), 2, kHeight);
  return {width, height};
}

PixelRect CameraFraming::Place(double zoom, double centreX, double centreY) {
  const auto [width, height] = Size(zoom);
  const std::int32_t left = std::clamp(EvenFloor(centreX - width / 2), 0, kWidth - width);
  const std::int32_t top = std::clamp(EvenFloor(centreY - height / 2), 0, kHeight - height);
  return {left, top, width, height};
}

PixelRect CameraFraming::Crop() {
  const std::scoped_lock guard(lock_);
  const std::int64_t now = clock_.NowTicks();
  double dt = 0;
  if (hasPrevious_) {
    const std::int64_t elapsed = now - previousTicks_;
    dt = std::clamp(static_cast<double>(elapsed) / kTicksPerSecond, 0.0, 0.25);
    if (elapsed > kLongestStepTicks) faceSeenTicks_ += elapsed - kLongestStepTicks;
  } else {
    shownZoom_ = zoom_;
  }
  previousTicks_ = now;
  hasPrevious_ = true;
  // Every eased quantity covers this share of its remaining distance (time constant 0.5 s).
  const double alpha = 1 - std::exp(-2 * dt);
  if (!followFace_) return NotFollowing(alpha);
  if (!following_) StartFollowing(now);

  const std::optional<FaceSighting> sighting = faceProvider_ ? faceProvider_() : std::nullopt;
  if (!sighting) {
    // Nothing is being sensed: that is no evidence that the face is gone.
    faceSeenTicks_ += static_cast<std::int64_t>(dt * kTicksPerSecond);
  } else if (sighting->CapturedTicks != lastSightingTicks_ && now - sighting->CapturedTicks <= kOldestSightingTicks) {
    lastSightingTicks_ = sighting->CapturedTicks;
    if (sighting->Box) Follow(*sighting->Box, sighting->CapturedTicks, now);
  }

  const double targetZoom = now - faceSeenTicks_ > kFaceGoneTicks ? 1.0 : zoom_;
  shownZoom_ += (targetZoom - shownZoom_) * alpha;
  if (std::abs(shownZoom_ - targetZoom) < kZoomSnap) shownZoom_ = targetZoom;

  const auto distanceToTarget = [this] { return std::hypot(targetX_ - centreX_, targetY_ - centreY_); };
  if (!panning_ && distanceToTarget() >= kPanStart * Size(zoom_).first) panning_ = true;
  if (panning_) {
    centreX_ += (targetX_ - centreX_) * alpha;
    centreY_ += (targetY_ - centreY_) * alpha;
    if (distanceToTarget() < 1) {
      panning_ = false;
      centreX_ = targetX_;
      centreY_ = targetY_;
    }
  }
  const PixelRect window = Place(shownZoom_, centreX_, centreY_);
  Record(now, window);
  return window;
}

PixelRect CameraFraming::NotFollowing(double alpha) {
  if (following_) {
    following_ = false;
    returning_ = true;
  }
  panning_ = false;
  if (returning_) {
    shownZoom_ += (zoom_ - shownZoom_) * alpha;
    centreX_ += (kCentreX - centreX_) * alpha;
    centreY_ += (kCentreY - centreY_) * alpha;
    if (std::abs(shownZoom_ - zoom_) < kZoomSnap && std::abs(centreX_ - kCentreX) < 1 &&
        std::abs(centreY_ - kCentreY) < 1) {
      returning_ = false;
    }
  }
  if (!returning_) {
    shownZoom_ = zoom_;
    centreX_ = kCentreX;
    centreY_ = kCentreY;
  }
  targetX_ = centreX_;
  targetY_ = centreY_;
  return Place(shownZoom_, centreX_, centreY_);
}

void CameraFraming::StartFollowing(std::int64_t now) {
  following_ = true;
  returning_ = false;
  panning_ = false;
  // The zoom holds for 2 s even before a face is seen; any sighting counts as new.
  faceSeenTicks_ = now;
  lastSightingTicks_ = std::numeric_limits<std::int64_t>::min();
  targetX_ = centreX_;
  targetY_ = centreY_;
  historyNext_ = historyCount_ = 0;
  Record(now, Place(shownZoom_, centreX_, centreY_));
}

void CameraFraming::Follow(const FaceBox& box, std::int64_t captured, std::int64_t now) {
  faceSeenTicks_ = now;
  // The face centre in the picture that was sent, which is mirrored when Mirror is on.
  double x = (static_cast<double>(box.X1) + box.X2) / 2;
  const double y = (static_cast<double>(box.Y1) + box.Y2) / 2;
  if (mirror_) x = kWidth - x;
  const PixelRect shown = ShownAt(captured);
  const auto [width, height] = Size(zoom_);
  const double cameraX = shown.X + shown.Width * x / kWidth;
  const double cameraY = shown.Y + shown.Height * y / kHeight + kFaceLift * height;
  targetX_ = std::clamp(cameraX, width / 2.0, kWidth - width / 2.0);
  targetY_ = std::clamp(cameraY, height / 2.0, kHeight - height / 2.0);
}

PixelRect CameraFraming::ShownAt(std::int64_t ticks) const {
  const Shown* latestBefore = nullptr;
  const Shown* earliest = nullptr;
  for (std::size_t slot = 0; slot < historyCount_; ++slot) {
    const Shown& entry = history_[slot];
    if (entry.Ticks <= ticks && (!latestBefore || entry.Ticks > latestBefore->Ticks)) latestBefore = &entry;
    if (!earliest || entry.Ticks < earliest->Ticks) earliest = &entry;
  }
  if (latestBefore) return latestBefore->Window;
  if (earliest) return earliest->Window;
  return {0, 0, kWidth, kHeight};
}

void CameraFraming::Record(std::int64_t now, const PixelRect& window) {
  history_[historyNext_] = {now, window};
  historyNext_ = (historyNext_ + 1) % history_.size();
  historyCount_ = std::min(historyCount_ + 1, history_.size());
}

}  // namespace pelmorant
