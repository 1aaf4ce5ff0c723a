#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/screen/CaptureCandidate.h"

namespace pelmorant {

// A small picture of a display or window: 4 bytes a pixel (blue, green, red, alpha 255), rows
// without gaps.
struct CaptureThumbnail {
  std::vector<std::uint8_t> Bgra;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  friend bool operator==(const CaptureThumbnail&, const CaptureThumbnail&) = default;
};

// Small pictures of capture candidates for the picker. Stateless; any thread.
struct CaptureThumbnails {
  static constexpr std::int32_t kBoxWidth = 240;
  static constexpr std::int32_t kBoxHeight = 135;

  // A display as shown (overlapping windows included) or a window's own picture, shrunk; none
  // for a window that is gone, minimised or empty, or a display that cannot be read.
  static std::optional<CaptureThumbnail> Take(const CaptureCandidate& candidate);

  // The picture fitted into the box with an area filter (never enlarged), or none for an empty
  // or incomplete picture.
  static std::optional<CaptureThumbnail> Shrink(std::span<const std::uint8_t> bgra, std::int32_t width,
                                                std::int32_t height);

  // The size Shrink gives a picture of this size: the sides times min(240 / width, 135 / height,
  // 1), rounded halves to even, at least 1.
  static std::pair<std::int32_t, std::int32_t> ShrunkSize(std::int32_t width, std::int32_t height);
};

}  // namespace pelmorant
