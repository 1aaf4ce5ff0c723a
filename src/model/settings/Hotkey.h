#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/core/ValueRecord.h"
#include "model/json/JsonRecordFwd.h"

namespace pelmorant {

// One key combination, in the numbers "app.json" stores on every platform: the modifier bits
// and a virtual-key code ('0' to '9' are 48 to 57, 'A' to 'Z' 65 to 90, F1 to F24 112 to 135),
// or key 0 for a hold made of modifiers only. Both 0 is the empty hotkey: no hotkey.
struct Hotkey {
  static constexpr std::int32_t kAlt = 1;
  static constexpr std::int32_t kCtrl = 2;
  static constexpr std::int32_t kShift = 4;
  static constexpr std::int32_t kWindows = 8;

  std::int32_t Modifiers = 0;
  std::int32_t Key = 0;

  bool IsEmpty() const { return Modifiers == 0 && Key == 0; }

  // "Ctrl+", "Alt+", "Shift+" for the bits that are set (never the Windows key), then the key:
  // nothing for key 0 (and the last "+" dropped), "F1" to "F24", else the character whose code
  // the key is ("Ctrl+Alt+D").
  std::string Describe() const;
  // The Describe text split at every "+", empty pieces kept; none for the empty hotkey.
  std::vector<std::string> Caps() const;
  // Alt+F4 and Shift+F10, which the desktop itself uses, and Ctrl+Alt+F1 to F12, on which the
  // X server switches consoles.
  bool IsWindowsKey() const;
  // Only Alt, Ctrl and Shift, not a desktop combination, and either a digit or letter with at
  // least two of the three, or F1 to F24 with any of them.
  bool IsValidPress() const;
  // Exactly Alt with a digit or a letter.
  bool IsValidAltPress() const;

  static constexpr std::string_view kRecordName = "Hotkey";
  static constexpr std::string_view kMemberNames[] = {"Modifiers", "Key"};
  auto Members() const { return std::tie(Modifiers, Key); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const Hotkey& a, const Hotkey& b) { return RecordEquals(a, b); }
};

// Stored as {"modifiers", "key"}; a missing member reads as 0.
const JsonRecord<Hotkey>& DescribeJson(JsonTag<Hotkey>);

}  // namespace pelmorant
