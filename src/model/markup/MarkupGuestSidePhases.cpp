/*
 * Steers a guest's connection through its phases: Connecting, Waiting once a join is queued, In,
 * Reconnecting after a loss, and Ended, which nothing here leaves. Connected and Closed react to
 * the link and leave messages in outbox_ for sending. A session token decides whether a lost link
 * can be resumed, and lostAt_ times the whole outage.
 */
#include "model/ink/InkColor.h"
#include "model/markup/MarkupCloseCodes.h"
#include "model/markup/MarkupGuestSide.h"
#include "model/markup/MarkupGuestWire.h"
#include "model/markup/MarkupWire.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kGuestGiveUpAfter = 120 * kTicksPerSecond;

}  // namespace

MarkupGuestSide::MarkupGuestSide(std::string_view name) : name_(MarkupWire::Name(name)), status_("Connecting…") {
  for (const auto& [color, colorName] : EnumMembers<InkColor>::All) {
    palette_.emplace_back(std::string(colorName), kInkColorArgb[static_cast<std::int32_t>(color)]);
  }
}

void MarkupGuestSide::Connected() {
  if (phase_ == GuestPhase::Reconnecting && token_) {
    outbox_.push_back(MarkupWire::Guest::Resume(*token_));
  } else if (phase_ == GuestPhase::Connecting) {
    phase_ = GuestPhase::Waiting;
    status_ = "Waiting for the Host to let you in…";
    outbox_.push_back(MarkupWire::Guest::Join(name_));
  }
}

void MarkupGuestSide::Closed(std::int32_t code, std::int64_t now) {
  const std::optional<std::string_view> text = MarkupCloseCodes::Text(code);
  // Only a guest holding a token may come back, and only when the close code has no text of its
  // own; a code with a text ends the session.
  if ((phase_ == GuestPhase::In || phase_ == GuestPhase::Reconnecting) && token_ && !text) {
    // Failed attempts close again, so the first loss keeps its time and the 120 seconds don't
    // restart.
    if (!lostAt_) lostAt_ = now;
    if (GiveUpIfLate(now)) return;
    phase_ = GuestPhase::Reconnecting;
    status_ = "The connection was lost. Reconnecting…";
    ForgetPress();
    outbox_.clear();
    return;
  }
  End(text.value_or(MarkupCloseCodes::kLostText));
}

bool MarkupGuestSide::GiveUpIfLate(std::int64_t now) {
  if (!lostAt_ || now - *lostAt_ < kGuestGiveUpAfter || phase_ == GuestPhase::Ended) return false;
  End(*MarkupCloseCodes::Text(MarkupCloseCodes::kAwayTooLong));
  return true;
}

void MarkupGuestSide::End(std::string_view text) {
  if (phase_ == GuestPhase::Ended) return;
  phase_ = GuestPhase::Ended;
  status_ = std::string(text);
  ForgetPress();
  outbox_.clear();
}

std::optional<std::string> MarkupGuestSide::ResumeSession() const {
  if (phase_ != GuestPhase::Reconnecting || !token_) return std::nullopt;
  // The part before the first dot, so "abc.def" gives "abc"; without a dot the whole token is
  // returned.
  return token_->substr(0, token_->find('.'));
}

void MarkupGuestSide::ForgetPress() {
  ownStroke_.reset();
  ownSent_ = 0;
  pendingPointer_.reset();
}

}  // namespace pelmorant
