#pragma once

namespace pelmorant {

// The desktop's scale, Xft.dpi / 96 from the root's X resources; 1 when it is not set, or the
// server cannot be reached.
double ReadDesktopScale();

}  // namespace pelmorant
