#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/time/TimeSpan.h"
#include "model/core/ValueRecord.h"
#include "model/ink/InkPoint.h"

namespace pelmorant {

// A short message a Screen Ink window shows for a moment ("No text found there").
struct InkNote {
  // The centre of the note, in surface pixels.
  InkPoint At;
  std::string Text;
  // When it was shown, on the Screen Ink clock.
  TimeSpan Shown{};

  static constexpr std::string_view kRecordName = "InkNote";
  static constexpr std::string_view kMemberNames[] = {"At", "Text", "Shown"};
  auto Members() const { return std::tie(At, Text, Shown); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const InkNote& a, const InkNote& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
