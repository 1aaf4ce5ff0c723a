#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// One microphone offered to the user.
struct Microphone {
  // The audio endpoint's id.
  std::string Id;
  // Its friendly name.
  std::string Name;

  static constexpr std::string_view kRecordName = "Microphone";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name"};
  auto Members() const { return std::tie(Id, Name); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Microphone& a, const Microphone& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
