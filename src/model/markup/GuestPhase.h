#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "model/core/EnumMembers.h"

namespace pelmorant {

// Where a guest of a Markup Session stands.
enum class GuestPhase : std::int32_t {
  Connecting = 0,
  Waiting = 1,  // asked to join, waiting for the host
  In = 2,       // admitted
  Reconnecting = 3,
  Ended = 4,
};

template <>
struct EnumMembers<GuestPhase> {
  static constexpr std::pair<GuestPhase, std::string_view> All[] = {{GuestPhase::Connecting, "Connecting"},
                                                                    {GuestPhase::Waiting, "Waiting"},
                                                                    {GuestPhase::In, "In"},
                                                                    {GuestPhase::Reconnecting, "Reconnecting"},
                                                                    {GuestPhase::Ended, "Ended"}};
};

}  // namespace pelmorant
