#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmorant {

// Pixels read from the display server: 4 bytes a pixel (blue, green, red, alpha 255), rows
// without gaps.
struct ScreenReadPicture {
  std::vector<std::uint8_t> Bgra;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// One-off reads of the screen of the display server named by DISPLAY.
struct ScreenRead {
  // The screen as shown inside the area, or none when the area is empty or not wholly on the
  // screen or the server cannot be reached.
  static std::optional<ScreenReadPicture> Area(std::int32_t x, std::int32_t y, std::int32_t width,
                                               std::int32_t height);

  // The window's own pixels, or none when it is no window (any more), minimised (iconic,
  // hidden or unmapped), empty, or the server cannot be reached.
  static std::optional<ScreenReadPicture> Window(std::uint64_t window);
};

}  // namespace pelmorant
