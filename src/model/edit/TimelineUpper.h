#pragma once

#include <functional>
#include <string_view>

#include "model/core/PixelRect.h"
#include "model/core/Result.h"
#include "model/edit/Project.h"

namespace pelmorant::Timeline {

// Changes a picture on an upper track, after giving it its place explicitly. Replaces the
// segments.
Result<Project> ChangeUpper(const Project& project, std::string_view segmentId,
                            const std::function<Segment(Segment)>& change);

// Puts the picture at the rectangle, shrunk to the frame and moved inside it. Replaces the
// segments.
Result<Project> SetPlace(const Project& project, std::string_view segmentId, PixelRect rect);

// Sets the picture's opacity (0 to 1). Replaces the segments.
Result<Project> SetOpacity(const Project& project, std::string_view segmentId, double opacity);

// The rectangle of the segment's footage, in its own pixels, that an area drawn on the frame
// covers. Replaces nothing.
Result<PixelRect> BlurArea(const Project& project, std::string_view segmentId, PixelRect area);

// Makes every picture of the segment's footage show the new footage (a blurred copy of the same
// size, appended to the footage). Replaces the footage and the segments.
Result<Project> ReplaceFootage(const Project& project, std::string_view segmentId, const pelmorant::Footage& footage);

}  // namespace pelmorant::Timeline
