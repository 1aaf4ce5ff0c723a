#pragma once

#include "model/core/PixelRect.h"

namespace pelmorant {

// Where the capture picker window goes: 900 x 640 logical pixels at most, no larger than the work
// area, centred in it. In device pixels; `scale` is the screen's device pixel ratio (0 counts as 1).
struct CapturePickerPlacement {
  static PixelRect Place(const PixelRect& workArea, double scale);
};

}  // namespace pelmorant
