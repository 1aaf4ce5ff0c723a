#include "model/overlays/OverlayAnimation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "model/core/ArgumentError.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int32_t kMaxFrames = 1000;
constexpr std::int64_t kBytesPerPixel = 10;  // four 16-bit plane entries a pixel, with chroma at half
constexpr std::int64_t kBytesPerMegabyte = 1'048'576;

}  // namespace

OverlayAnimation::OverlayAnimation(std::vector<std::optional<OverlayPlanes>> frames, std::vector<std::int32_t> delays)
    : frames_(std::move(frames)), delays_(std::move(delays)) {
  if (frames_.empty() || frames_.size() != delays_.size()) {
    throw ArgumentError(fmt::format("Need one delay per frame and at least one frame ({} frames, {} delays).",
                                    frames_.size(), delays_.size()));
  }
  endTimes_.reserve(delays_.size());
  std::int64_t total = 0;
  for (const auto delay : delays_) {
    total += NormalizeDelay(delay) * kTicksPerMillisecond;
    endTimes_.push_back(total);
  }
}

std::size_t OverlayAnimation::IndexAt(std::int64_t time) const {
  if (frames_.size() == 1) return 0;
  const std::int64_t length = endTimes_.back();
  const std::int64_t r = ((time % length) + length) % length;
  return static_cast<std::size_t>(std::upper_bound(endTimes_.begin(), endTimes_.end(), r) - endTimes_.begin());
}

const OverlayPlanes* OverlayAnimation::FrameAt(std::int64_t time) const {
  const auto& frame = frames_[IndexAt(time)];
  return frame ? &*frame : nullptr;
}

std::shared_ptr<IOverlayFrames> OverlayAnimation::MovedBy(std::int32_t dx, std::int32_t dy) const {
  std::vector<std::optional<OverlayPlanes>> moved;
  moved.reserve(frames_.size());
  for (const auto& frame : frames_) {
    if (!frame) {
      moved.emplace_back();
      continue;
    }
    auto planes = frame->MovedBy(dx, dy);
    if (!planes) return nullptr;
    moved.push_back(std::move(planes));
  }
  return std::make_shared<OverlayAnimation>(std::move(moved), delays_);
}

std::optional<std::string> OverlayAnimation::CheckBudget(std::int32_t width, std::int32_t height, std::int32_t frames,
                                                         std::int64_t budgetBytes) {
  if (frames <= 0) return "This image has no frames.";
  if (frames == 1) return std::nullopt;
  if (frames > kMaxFrames) {
    return fmt::format("This animation has too many frames: {} frames (the limit is {}).", frames, kMaxFrames);
  }
  const std::int64_t need = std::int64_t{width} * height * frames * kBytesPerPixel;
  if (need <= budgetBytes) return std::nullopt;

  // The largest size of the same shape whose frames fit.
  const std::int64_t pixelsPerFrame = std::max<std::int64_t>(0, budgetBytes / (std::int64_t{frames} * kBytesPerPixel));
  const double area = static_cast<double>(width) * height;
  const double scale = std::sqrt(static_cast<double>(pixelsPerFrame) / area);
  const auto side = [scale](std::int32_t length) {
    const double scaled = std::trunc(length * scale);
    return scaled >= 1 ? static_cast<std::int64_t>(scaled) : std::int64_t{1};
  };
  std::int64_t fitWidth = side(width);
  std::int64_t fitHeight = side(height);
  while (fitWidth * fitHeight > pixelsPerFrame) {
    if (fitWidth >= fitHeight) {
      --fitWidth;
    } else {
      --fitHeight;
    }
  }
  return fmt::format(
      "This animation is too big: {}x{} with {} frames needs {} MB (the limit is {} MB); the largest that fits is "
      "{}x{}.",
      width, height, frames, need / kBytesPerMegabyte, budgetBytes / kBytesPerMegabyte, fitWidth, fitHeight);
}

}  // namespace pelmorant
