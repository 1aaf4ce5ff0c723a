#pragma once

#include <cstdint>
#include <optional>

#include "model/core/PixelRect.h"
#include "model/core/Points.h"
#include "model/settings/BubbleSettings.h"

namespace pelmorant::BubbleGeometry {

// The camera frame the Bubble crops from.
inline constexpr int kFrameWidth = 1920;
inline constexpr int kFrameHeight = 1080;

// The logical size after a wheel turn of `delta` (120 a notch, 20 pixels a notch), 120..480.
std::int32_t Wheel(std::int32_t size, std::int32_t delta);

// The window's position for `rectangle` in `workArea`: into the nearest corner, 24 x `scale`
// pixels from its edges, when snapping; else only kept inside it.
PointI Snap(const PixelRect& rectangle, const PixelRect& workArea, double scale, bool snapToCorner);

// The square of side 1080 / zoom (zoom 1..4) centred on (centreX, centreY), kept in the frame.
PixelRect CropAt(double centreX, double centreY, double zoom);

// The part of the frame the settings show: the middle square for Center, the pans for Manual,
// `centre` (the frame's centre when none) for FollowFace.
PixelRect Crop(const BubbleSettings& settings, std::optional<PointD> centre);

// The zoom after a Ctrl-wheel turn of `delta`: a factor of 1.1 a notch, 1..4.
double ZoomBy(double zoom, std::int32_t delta);

// The pans (X, Y) after the pointer dragged the picture by (dx, dy) window pixels in a window of
// `size` pixels, from the settings at the button-down; the picture follows the pointer.
PointD Pan(const BubbleSettings& start, std::int32_t dx, std::int32_t dy, std::int32_t size);

// A double rounded half to even into an int: 2^31 and more give the largest int, NaN gives 0.
std::int32_t RoundToInt(double x);

}  // namespace pelmorant::BubbleGeometry
