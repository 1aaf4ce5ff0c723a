#pragma once

namespace pelmorant {

// True when the X11 display named by DISPLAY accepts a connection.
bool CanOpenX11Display();

}  // namespace pelmorant
