#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// The focused input field of another application, as read through accessibility.
struct FocusedBox {
  // The field's value is read-only; unknown when the field offers no value access.
  std::optional<bool> ReadOnly;
  // The field's whole text; unknown when absent.
  std::optional<std::string> Value;
  bool Password = false;

  // Known to be writable and not a password field.
  bool Editable() const { return ReadOnly == false && !Password; }
  // The value is known and holds white space only.
  bool IsEmpty() const;
  // The value is known and equals `text`, both with line endings as LF and trimmed.
  bool Holds(std::string_view text) const;

  static constexpr std::string_view kRecordName = "FocusedBox";
  static constexpr std::string_view kMemberNames[] = {"ReadOnly", "Value", "Password"};
  auto Members() const { return std::tie(ReadOnly, Value, Password); }
  static constexpr std::string_view kComputedNames[] = {"Editable", "IsEmpty"};
  auto Computed() const { return std::make_tuple(Editable(), IsEmpty()); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const FocusedBox& a, const FocusedBox& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
