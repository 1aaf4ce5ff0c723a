#pragma once

#include <cstdint>

namespace pelmorant {

// An area of the screen in root coordinates.
struct ScreenArea {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;

  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

}  // namespace pelmorant
