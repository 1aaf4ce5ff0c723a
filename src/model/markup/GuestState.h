#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// A guest of a Markup Session as the host sees it.
enum class GuestState : std::int32_t {
  Waiting = 0,  // asks to join
  Admitted = 1,
  Left = 2,
};

template <>
struct EnumMembers<GuestState> {
  static constexpr std::pair<GuestState, std::string_view> All[] = {
      {GuestState::Waiting, "Waiting"}, {GuestState::Admitted, "Admitted"}, {GuestState::Left, "Left"}};
};

}  // namespace pelmorant
