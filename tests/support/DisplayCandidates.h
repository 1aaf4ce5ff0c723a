#pragma once

#include "model/screen/CaptureCandidate.h"
#include "platform/screen/CaptureCandidates.h"

namespace pelmorant::testing {

// The first display of the display server named by DISPLAY, as the capture picker offers it.
inline CaptureCandidate FirstDisplayCandidate() {
  const auto display = CaptureCandidates::Displays().front();
  CaptureCandidate candidate;
  candidate.Handle = display.Handle;
  candidate.Target.Name = "Screen 1";
  candidate.Target.Monitor = display.Device;
  candidate.Target.X = display.X;
  candidate.Target.Y = display.Y;
  candidate.Target.Width = display.Width;
  candidate.Target.Height = display.Height;
  return candidate;
}

}  // namespace pelmorant::testing
