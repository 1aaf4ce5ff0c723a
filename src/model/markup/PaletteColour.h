#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// One colour a guest may ask the host for; its index is the host's colour number.
struct PaletteColour {
  std::int32_t Index = 0;
  std::string Name;
  std::uint32_t Argb = 0;
  bool Taken = false;
  bool Mine = false;

  static constexpr std::string_view kRecordName = "PaletteColour";
  static constexpr std::string_view kMemberNames[] = {"Index", "Name", "Argb", "Taken", "Mine"};
  auto Members() const { return std::tie(Index, Name, Argb, Taken, Mine); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PaletteColour& a, const PaletteColour& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
