#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/layered/LayeredWindow.h"

namespace pelmorant {

// The screen as shown in `area` (screen pixels) through a layered window's display: blue, green,
// red, alpha 255, rows without gaps, in an array that goes back to be reused once its last owner
// lets it go, as a fresh array of a monitor's size faults in every page of it on each grab. None
// when the server refused, and then `refusal` names its error. Throws PlatformError when no
// memory can be shared with the server. On the window's thread.
std::shared_ptr<std::vector<std::uint8_t>> GrabScreenPicture(LayeredDisplay& display, const ScreenArea& area,
                                                             std::string& refusal);

}  // namespace pelmorant
