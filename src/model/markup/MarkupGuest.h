/*
 * Holds one guest's row in the host's list as a plain value, with its text form and equality built
 * on shared record helpers. kMemberNames and Members() name the same five fields in the same
 * order, so a new field belongs in both.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "model/core/ValueRecord.h"
#include "model/ink/InkColor.h"
#include "model/markup/GuestState.h"

namespace pelmorant {

// One guest listed by the host's Markup Session.
struct MarkupGuest {
  std::int32_t Id = 0;
  std::string Name;
  GuestState State = GuestState::Waiting;
  std::optional<InkColor> Color;
  bool CanDraw = true;

  static constexpr std::string_view kRecordName = "MarkupGuest";
  static constexpr std::string_view kMemberNames[] = {"Id", "Name", "State", "Color", "CanDraw"};
  // std::tie holds references, so the tuple must not outlive the guest.
  auto Members() const { return std::tie(Id, Name, State, Color, CanDraw); }
  std::string ToString() const { return RecordText(*this); }
  friend bool operator==(const MarkupGuest& a, const MarkupGuest& b) { return RecordEquals(a, b); }
};

}  // namespace pelmorant
