#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// A part of the screen chosen with Screen Ink: a picture of it (for a Snapshot or for reading
// its text) or a bare rectangle (`Part`, for recording that part of a display). Pixels compare
// by identity.
struct ScreenGrab {
  // Width x Height x 4 bytes, blue, green, red, alpha 255, top row first; empty for a bare part.
  std::shared_ptr<const std::vector<std::uint8_t>> Pixels = std::make_shared<const std::vector<std::uint8_t>>();
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // The centre of the part in virtual-screen pixels.
  std::int32_t CenterX = 0;
  std::int32_t CenterY = 0;
  // Chosen for a Snapshot.
  bool Snapshot = false;
  // A bare part: no picture was taken.
  bool Part = false;
  // The part's top-left corner in virtual-screen pixels for a bare part; 0 in a picture.
  std::int32_t Left = 0;
  std::int32_t Top = 0;

  static constexpr std::string_view kRecordName = "ScreenGrab";
  static constexpr std::string_view kMemberNames[] = {"Pixels",   "Width", "Height", "CenterX", "CenterY",
                                                      "Snapshot", "Part",  "Left",   "Top"};
  auto Members() const { return std::tie(Pixels, Width, Height, CenterX, CenterY, Snapshot, Part, Left, Top); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const ScreenGrab& a, const ScreenGrab& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
