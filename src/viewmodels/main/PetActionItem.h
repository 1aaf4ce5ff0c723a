#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// One action button of the selected pet.
struct PetActionItem {
  // The action's name as the engine knows it; the button's tag.
  std::string Name;
  // The name as shown, its first character upper-cased.
  std::string Title;
  // The readable hotkey that runs this action, or empty.
  std::string Hotkey;

  static constexpr std::string_view kRecordName = "PetActionItem";
  static constexpr std::string_view kMemberNames[] = {"Name", "Title", "Hotkey"};
  auto Members() const { return std::tie(Name, Title, Hotkey); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PetActionItem& a, const PetActionItem& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
