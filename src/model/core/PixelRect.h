#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace pelmorant {

// An integer rectangle in pixels of whatever picture or display its user names. Nothing here
// checks or normalises it: each user states which rectangles it accepts.
struct PixelRect {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  // "PixelRect { X = 1, Y = 2, Width = 3, Height = 4 }"
  std::string ToString() const {
    return "PixelRect { X = " + std::to_string(X) + ", Y = " + std::to_string(Y) +
           ", Width = " + std::to_string(Width) + ", Height = " + std::to_string(Height) + " }";
  }

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace pelmorant

template <>
struct std::hash<pelmorant::PixelRect> {
  std::size_t operator()(const pelmorant::PixelRect& r) const noexcept {
    std::size_t h = 0;
    for (const std::int32_t v : {r.X, r.Y, r.Width, r.Height}) {
      h = h * 1'000'003u ^ std::hash<std::int32_t>{}(v);
    }
    return h;
  }
};
