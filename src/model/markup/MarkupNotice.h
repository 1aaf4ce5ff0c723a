#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"

namespace pelmorant {

// The host's notice that a guest left or was removed.
struct MarkupNotice {
  std::int32_t Guest = 0;
  std::string Name;
  bool Removed = false;  // the host removed the guest, else it left
  bool HasMarkup = false;

  static constexpr std::string_view kRecordName = "MarkupNotice";
  static constexpr std::string_view kMemberNames[] = {"Guest", "Name", "Removed", "HasMarkup"};
  auto Members() const { return std::tie(Guest, Name, Removed, HasMarkup); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const MarkupNotice& a, const MarkupNotice& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
