#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "model/core/PixelRect.h"
#include "model/faces/FaceSighting.h"
#include "model/time/PerformanceClock.h"

namespace pelmorant {

// Decides for every camera frame which window of the 1920x1080 picture is shown: the digital
// zoom (1 to 4, centred), or, while following the face, a window that eases after the face,
// zooms out to the whole picture when the face has been gone for 2 s and eases back to the
// centre when following stops. Windows are 16:9 with even edges, inside the picture. One lock
// guards everything: the setters come from the UI thread, Crop from the camera's frame thread.
class CameraFraming {
 public:
  using FaceSource = std::function<std::optional<FaceSighting>()>;

  // Without a clock the system's monotonic clock is used.
  explicit CameraFraming(std::optional<PerformanceClock> clock = std::nullopt);

  // NaN is ignored; other values are clamped to 1..4.
  void SetZoom(double zoom);
  void SetFollowFace(bool follow);
  void SetMirror(bool mirror);
  // Gives the latest face sighting; called under the lock, so it must be quick and must not
  // call back into this object.
  void SetFaceProvider(FaceSource provider);

  double Zoom() const;
  bool FollowFace() const;
  bool Mirror() const;

  // The window for the current camera frame.
  PixelRect Crop();

  // Whether the window is the whole picture, so the frame needs no cropping.
  static bool IsWhole(const PixelRect& window) { return window.Width == 1920 && window.Height == 1080; }

  // The window size for a zoom: width Even(1920 / zoom) in 2..1920, height Even(width x 9/16)
  // in 2..1080, Even rounding half-sizes away from zero.
  static std::pair<std::int32_t, std::int32_t> Size(double zoom);

  // The window of a zoom around a centre: left and top rounded down to even, kept inside.
  static PixelRect Place(double zoom, double centreX, double centreY);

 private:
  struct Shown {
    std::int64_t Ticks;
    PixelRect Window;
  };

  PixelRect NotFollowing(double alpha);
  void StartFollowing(std::int64_t now);
  void Follow(const FaceBox& box, std::int64_t captured, std::int64_t now);
  PixelRect ShownAt(std::int64_t ticks) const;
  void Record(std::int64_t now, const PixelRect& window);

  mutable std::mutex lock_;
  PerformanceClock clock_;
  FaceSource faceProvider_;
  double zoom_ = 1;
  bool followFace_ = false;
  bool mirror_ = false;
  double shownZoom_ = 1;
  double centreX_ = 960;
  double centreY_ = 540;
  double targetX_ = 960;
  double targetY_ = 540;
  bool hasPrevious_ = false;
  std::int64_t previousTicks_ = 0;
  std::int64_t faceSeenTicks_ = 0;
  std::int64_t lastSightingTicks_ = 0;
  bool following_ = false;
  bool returning_ = false;
  bool panning_ = false;
  // The windows returned while following, so a sighting can be mapped through the window
  // that was shown when its frame was taken.
  std::array<Shown, 64> history_{};
  std::size_t historyNext_ = 0;
  std::size_t historyCount_ = 0;
};

}  // namespace pelmorant
