#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen/CaptureCandidates.h"

namespace pelmorant {

class XcbConnection;

// The RandR monitors in the server's order, else the whole root (named after the display).
std::vector<CaptureCandidates::Display> ListDisplays(const XcbConnection& x);

// The display of that handle among ListDisplays, or none.
std::optional<CaptureCandidates::Display> FindDisplay(const XcbConnection& x, std::uint64_t handle);

}  // namespace pelmorant
