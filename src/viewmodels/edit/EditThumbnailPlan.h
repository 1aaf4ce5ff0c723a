#pragma once

#include <cstdint>

#include "model/edit/Project.h"
#include "model/time/TimeSpan.h"

namespace pelmorant {

// Where and how large a footage list thumbnail is taken.
struct EditThumbnailPlan {
  TimeSpan At{};
  std::int32_t Width = 1;
  std::int32_t Height = 1;
};

// 1 s into the file, or half its length (to the nearest tick) when it is under 2 s, never before
// 0 s; the longer side 160 pixels and the other keeping the picture's shape (halves to even),
// each at least 1. Any stored size works, also zero, negative or huge ones.
EditThumbnailPlan ThumbnailPlanFor(const Footage& footage);

}  // namespace pelmorant
