#pragma once

#include <cstdint>

namespace pelmorant {

// Asks the window manager to draw the frame of the X11 window `window` (on the display named by
// DISPLAY) dark or light: its property _GTK_THEME_VARIANT becomes "dark" or "light". Whether the
// display took it (false without a display or window).
bool SetWindowThemeVariant(std::uint32_t window, bool dark);

}  // namespace pelmorant
