#pragma once

#include <cstdint>
#include <string>

#include "model/screen/CaptureCandidate.h"

namespace pelmorant::testing {

// A 1920x1080 display "Screen " + monitor at (x, 0).
inline CaptureCandidate DisplayCandidate(std::uint64_t handle, const char* monitor, int x) {
  ScreenTarget target;
  target.Name = std::string("Screen ") + monitor;
  target.Monitor = monitor;
  target.X = x;
  target.Width = 1920;
  target.Height = 1080;
  return {handle, target};
}

// A window of that title and program.
inline CaptureCandidate WindowCandidate(std::uint64_t handle, const char* title, const char* program) {
  ScreenTarget target;
  target.Name = title;
  target.Program = program;
  return {handle, target};
}

}  // namespace pelmorant::testing
