#pragma once

#include <string>

#include "model/time/TimeSpan.h"

namespace pelmorant {

// The video editor's clock text: whole tenths of a second, truncated and never below zero, as
// "m:ss.t" under an hour and "h:mm:ss.t" from an hour on (2:05.3, 1:02:03.4).
std::string EditClock(TimeSpan time);

}  // namespace pelmorant
