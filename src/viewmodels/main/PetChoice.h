#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// One starter pet in the add-pet menu.
struct PetChoice {
  // The pet's folder name.
  std::string Name;
  // The name as shown, its first character upper-cased.
  std::string Title;

  static constexpr std::string_view kRecordName = "PetChoice";
  static constexpr std::string_view kMemberNames[] = {"Name", "Title"};
  auto Members() const { return std::tie(Name, Title); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const PetChoice& a, const PetChoice& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
