#pragma once

#include <optional>
#include <span>

#include "model/core/PixelRect.h"
#include "model/screen/CaptureCandidate.h"
#include "model/screen/ScreenTarget.h"

namespace pelmorant {

// Finding a remembered target again among the candidates of this run.
struct ScreenTargets {
  // The one candidate that matches a valid target, else none. A window matches by title
  // (exactly) and program (ignoring case), a display (also one with a part) by device name
  // (ignoring case) and its whole rectangle; two matches give none.
  static std::optional<CaptureCandidate> Find(const ScreenTarget& target, std::span<const CaptureCandidate> candidates);

  // The first display that holds the whole `rect` (desktop pixels), as a candidate with that
  // part of it; none when no display does (a rectangle across two displays).
  static std::optional<CaptureCandidate> PartOn(std::span<const CaptureCandidate> candidates, const PixelRect& rect);

  // The only candidate, or none for none or several.
  static std::optional<CaptureCandidate> Single(std::span<const CaptureCandidate> candidates);
};

}  // namespace pelmorant
