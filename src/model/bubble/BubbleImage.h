#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/core/PixelRect.h"
#include "model/settings/BubbleSettings.h"

namespace pelmorant {

// Turns the 1920x1080 NV12 camera frame into the Bubble's square picture: premultiplied BGRA,
// rows without gaps, cut to a circle or a rounded square with a one-pixel antialiased edge,
// sampled nearest-neighbour from the crop and optionally mirrored (the picture, not the shape).
// It keeps the shape's coverage per size and shape and the source columns per size, crop and
// mirror, so a frame of an unchanged Bubble allocates and recomputes nothing.
class BubbleImage {
 public:
  // Throws ArgumentOutOfRangeError for a size below 1 and ArgumentError for a short frame or
  // picture buffer.
  void Render(std::span<const std::uint8_t> nv12, const PixelRect& crop, int size, bool mirror, BubbleShape shape,
              std::span<std::uint8_t> bgra);

  // The shape's coverage (alpha) of each pixel of a `size` x `size` Bubble, rows without gaps.
  static void Coverage(int size, BubbleShape shape, std::span<std::uint8_t> alpha);

 private:
  void KeepCoverage(int size, BubbleShape shape);
  void KeepColumns(const PixelRect& crop, int size, bool mirror);

  // Per row: the pixels the shape covers at all and, inside them, the run it covers fully.
  struct RowSpan {
    int CoveredBegin = 0, OpaqueBegin = 0, OpaqueEnd = 0, CoveredEnd = 0;
  };

  std::vector<std::uint8_t> coverage_;
  std::vector<RowSpan> spans_;
  int coverageSize_ = 0;
  BubbleShape coverageShape_ = BubbleShape::Circle;

  std::vector<std::int32_t> columns_;
  // One row's samples gathered from the frame, to convert in one straight pass.
  std::vector<std::uint8_t> rowLuma_, rowU_, rowV_;
  int columnsSize_ = 0;
  PixelRect columnsCrop_;
  bool columnsMirror_ = false;
};

}  // namespace pelmorant
