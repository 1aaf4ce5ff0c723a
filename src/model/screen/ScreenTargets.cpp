#include "model/screen/ScreenTargets.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/CaseFolding.h"

namespace pelmorant {

namespace {

bool SameIgnoringCase(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return EqualsIgnoringCase(a.value_or(std::string()), b.value_or(std::string()));
}

bool Matches(const ScreenTarget& target, const ScreenTarget& candidate) {
  if (!target.IsDisplay()) {
    return !candidate.IsDisplay() && candidate.Name == target.Name && SameIgnoringCase(candidate.Program, target.Program);
  }
  return SameIgnoringCase(candidate.Monitor, target.Monitor) && candidate.X == target.X && candidate.Y == target.Y &&
         candidate.Width == target.Width && candidate.Height == target.Height;
}

bool Contains(const ScreenTarget& display, const PixelRect& rect) {
  // 64-bit sums: edges near the 32-bit limits must not wrap into a false containment.
  return rect.X >= display.X && rect.Y >= display.Y &&
         std::int64_t{display.X} + display.Width >= std::int64_t{rect.X} + rect.Width &&
         std::int64_t{display.Y} + display.Height >= std::int64_t{rect.Y} + rect.Height;
}

}  // namespace

std::optional<CaptureCandidate> ScreenTargets::Find(const ScreenTarget& target,
                                                    std::span<const CaptureCandidate> candidates) {
  if (!target.Valid()) return std::nullopt;
  std::vector<CaptureCandidate> matches;
  for (const CaptureCandidate& candidate : candidates) {
    if (Matches(target, candidate.Target)) matches.push_back(candidate);
  }
  return Single(matches);
}

std::optional<CaptureCandidate> ScreenTargets::PartOn(std::span<const CaptureCandidate> candidates,
                                                      const PixelRect& rect) {
  for (const CaptureCandidate& candidate : candidates) {
    const ScreenTarget& display = candidate.Target;
    if (!display.IsDisplay() || !Contains(display, rect)) continue;
    CaptureCandidate part = candidate;
    part.Target.Part = PixelRect{rect.X - display.X, rect.Y - display.Y, rect.Width, rect.Height};
    return part;
  }
  return std::nullopt;
}

std::optional<CaptureCandidate> ScreenTargets::Single(std::span<const CaptureCandidate> candidates) {
  if (candidates.size() != 1) return std::nullopt;
  return candidates.front();
}

}  // namespace pelmorant
