#include "model/markup/SharedWindow.h"

#include <algorithm>

namespace pelmorant {
namespace {

constexpr int kSharedWindowSamples = 16;
constexpr int kSharedWindowCoveredAt = kSharedWindowSamples * kSharedWindowSamples / 2;

}  // namespace

std::optional<InkRect> SharedWindow::OnSurface(const InkRect& windowRect, bool minimised,
                                               std::span<const InkRect> others, const InkRect& surfaceRect) {
  if (minimised || !(windowRect.Width > 0) || !(windowRect.Height > 0) || Covered(windowRect, others)) {
    return std::nullopt;
  }
  return InkRect{windowRect.X - surfaceRect.X, windowRect.Y - surfaceRect.Y, windowRect.Width, windowRect.Height};
}

bool SharedWindow::Covered(const InkRect& rect, std::span<const InkRect> others) {
  if (others.empty()) return false;
  int counted = 0;
  for (int i = 0; i < kSharedWindowSamples; ++i) {
    for (int j = 0; j < kSharedWindowSamples; ++j) {
      const InkPoint point{rect.X + (i + 0.5f) * rect.Width / kSharedWindowSamples,
                           rect.Y + (j + 0.5f) * rect.Height / kSharedWindowSamples};
      if (std::any_of(others.begin(), others.end(), [&](const InkRect& other) { return other.Contains(point); })) {
        ++counted;
      }
    }
  }
  return counted >= kSharedWindowCoveredAt;
}

std::int32_t SharedWindow::MonitorOf(const InkRect& rect, std::span<const InkRect> monitors) {
  const InkPoint centre{rect.X + rect.Width / 2, rect.Y + rect.Height / 2};
  for (std::size_t index = 0; index < monitors.size(); ++index) {
    if (monitors[index].Contains(centre)) return static_cast<std::int32_t>(index);
  }
  return -1;
}

}  // namespace pelmorant
