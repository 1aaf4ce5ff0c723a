#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"
#include "model/core/ParallelRows.h"
#include "model/photo/PhotoPixels.h"
#include "model/photo/PhotoRect.h"
#include "model/photo/PhotoState.h"
#include "platform/core/Guid.h"

namespace pelmorant {

// How the Blur tool hides an area; the photo tool settings store the member name.
enum class PhotoBlurStyle : std::int32_t { Blur = 0, Pixelate = 1, BlackBar = 2 };

template <>
struct EnumMembers<PhotoBlurStyle> {
  static constexpr std::pair<PhotoBlurStyle, std::string_view> All[] = {
      {PhotoBlurStyle::Blur, "Blur"}, {PhotoBlurStyle::Pixelate, "Pixelate"}, {PhotoBlurStyle::BlackBar, "BlackBar"}};
};

// The pixels X0..X1 - 1 by Y0..Y1 - 1 of a picture, and which of them are chosen: one byte a
// pixel, row by row, 1 where chosen.
struct PixelSelection {
  std::int32_t X0 = 0;
  std::int32_t Y0 = 0;
  std::int32_t X1 = 0;
  std::int32_t Y1 = 0;
  std::span<const std::uint8_t> Chosen;

  std::int32_t Width() const { return X1 - X0; }
  std::int32_t Height() const { return Y1 - Y0; }
  bool Has(std::int32_t x, std::int32_t y) const {
    return Chosen[static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(Width()) + (x - X0)] != 0;
  }
};

// The Blur tool: hides the pixels of the base picture or of one pasted picture whose centres
// lie inside a rectangle dragged on the canvas, however the target is turned or placed.
class PhotoBlur {
 public:
  // The state with the target's pixels under the canvas rectangle blurred, pixelated or blacked
  // out; the very same state when the rectangle is empty or not finite, the layer is absent or
  // no pixel of the target lies under it.
  static PhotoStatePtr Apply(const PhotoState& state, const std::optional<Guid>& layer, PhotoRect rectangle,
                             PhotoBlurStyle style, ThreadPool& pool = PixelPool());

  // The blur radius and pixelate cell size for a w x h target and a rectangle whose shorter side
  // is `size` target pixels: at least 10 and 1/150 of the longer side, else a fifth of the size
  // up to 120.
  static std::int32_t RadiusFor(std::int32_t width, std::int32_t height, double size);

  // New pixels in which every chosen pixel is opaque black.
  static PhotoPixels BlackedOut(const PhotoPixels& picture, const PixelSelection& selection,
                                ThreadPool& pool = PixelPool());

  // New pixels in which every chosen pixel takes the colour of three box blurs of radius r over
  // the premultiplied picture around the selection (windows shrink at the edges of that region).
  static PhotoPixels Blurred(const PhotoPixels& picture, const PixelSelection& selection, std::int32_t radius,
                             ThreadPool& pool = PixelPool());

  // New pixels in which every chosen pixel takes the mean colour of the chosen pixels of its
  // cell of about r x r; thin slivers of cells join a full neighbour.
  static PhotoPixels Pixelated(const PhotoPixels& picture, const PixelSelection& selection, std::int32_t radius);
};

}  // namespace pelmorant
