#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/screen/ScreenTarget.h"

namespace pelmorant {

// One display, window or part of a display that can be recorded or shared.
struct CaptureCandidate {
  // The window's or the display's native handle; 0 for the choice of a part of a screen.
  std::uint64_t Handle = 0;
  // How it is shown and remembered.
  ScreenTarget Target;

  static constexpr std::string_view kRecordName = "CaptureCandidate";
  static constexpr std::string_view kMemberNames[] = {"Handle", "Target"};
  auto Members() const { return std::tie(Handle, Target); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const CaptureCandidate& a, const CaptureCandidate& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
