#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen/CaptureCandidates.h"
#include "platform/screen/ScreenArea.h"

namespace pelmorant {

class XcbConnection;

// The RandR monitors in the server's order, else the whole root (named after the display).
std::vector<CaptureCandidates::Display> ListDisplays(const XcbConnection& x);

// The display of that handle among ListDisplays, or none.
std::optional<CaptureCandidates::Display> FindDisplay(const XcbConnection& x, std::uint64_t handle);

// On a connection of its own to the display named by DISPLAY, the area of the display among
// ListDisplays nearest the point (the first of equals), or nearest the centre of `window`
// (none when that window is gone). Throw PlatformError when the server cannot be reached.
ScreenArea DisplayNearestPoint(std::int32_t x, std::int32_t y);
std::optional<ScreenArea> DisplayNearestWindow(std::uint64_t window);

}  // namespace pelmorant
