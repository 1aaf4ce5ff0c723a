#pragma once

#include "model/screen/RecordingQuality.h"
#include "model/settings/ScreenRecordingSettings.h"

namespace pelmorant {

// The stored quality choice in the recorder's numbering.
struct ScreenQualities {
  // Small gives Small, High gives High, anything else (Balanced, or a number no member has)
  // gives Balanced.
  static RecordingQuality ToRecordingQuality(ScreenQuality quality) {
    switch (quality) {
      case ScreenQuality::Small:
        return RecordingQuality::Small;
      case ScreenQuality::High:
        return RecordingQuality::High;
      default:
        return RecordingQuality::Balanced;
    }
  }
};

}  // namespace pelmorant
