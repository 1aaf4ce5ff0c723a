/*
 * Carries out the host's decisions on guests, and the timeouts, by changing the guest list and
 * queuing the matching message in outbox_. A decision that does not apply, because of the guest's
 * state or after Stop, returns false and queues nothing. Drop leaves strokeOrder_ alone, so a
 * guest's strokes must be out of that list before the guest goes; Clear runs ClearMine first for
 * this. Remove hands over to Leave, which makes the notice that Expire, CloseNotice or Clear can
 * later drop.
 */
#include <algorithm>

#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::int64_t kSessionRequestTimeout = 60 * kTicksPerSecond;
constexpr std::int64_t kSessionNoticeLife = 3 * kTicksPerSecond;
constexpr std::int64_t kSessionHiddenLife = 120 * kTicksPerSecond;

}  // namespace

// The pointer leads into guests_, so adding or erasing a guest can invalidate it; callers must be
// done with it before Drop.
MarkupSession::Guest* MarkupSession::Find(std::int32_t id) {
  const auto found = std::find_if(guests_.begin(), guests_.end(), [&](const Guest& guest) { return guest.Id == id; });
  return found == guests_.end() ? nullptr : &*found;
}

const MarkupSession::Guest* MarkupSession::Find(std::int32_t id) const {
  return const_cast<MarkupSession*>(this)->Find(id);
}

void MarkupSession::Drop(std::int32_t id) {
  std::erase_if(guests_, [&](const Guest& guest) { return guest.Id == id; });
}

bool MarkupSession::DropNotice(std::int32_t id) {
  return std::erase_if(notices_, [&](const auto& notice) { return notice.first.Guest == id; }) > 0;
}

std::size_t MarkupSession::ListedCount() const {
  return static_cast<std::size_t>(
      std::count_if(guests_.begin(), guests_.end(), [](const Guest& guest) { return !guest.Hidden(); }));
}

// A waiting guest has no colour and so takes none, while one that left with markup keeps its
// colour reserved until that markup is gone.
bool MarkupSession::Taken(InkColor color) const {
  return color == hostColor_ || std::any_of(guests_.begin(), guests_.end(), [&](const Guest& guest) {
           return !guest.Hidden() && guest.Color == color;
         });
}

InkColor MarkupSession::FirstFreeColour() const {
  for (std::int32_t number = 0; number < kInkColorCount; ++number) {
    if (!Taken(static_cast<InkColor>(number))) return static_cast<InkColor>(number);
  }
  // At most 11 listed guests and the host among 12 colours: one is always free.
  return InkColor::Grey;
}

std::optional<MarkupGuest> MarkupSession::Waiting(std::int32_t id) const {
  const Guest* guest = Find(id);
  if (guest == nullptr || guest->State != GuestState::Waiting) return std::nullopt;
  return MarkupGuest{guest->Id, guest->Name, guest->State, guest->Color, guest->CanDraw};
}

bool MarkupSession::Allow(std::int32_t id) {
  Guest* guest = Find(id);
  if (stopped_ || guest == nullptr || guest->State != GuestState::Waiting) return false;
  guest->Color = FirstFreeColour();
  guest->State = GuestState::Admitted;
  outbox_.push_back(MarkupWire::Allow(id, *guest->Color));
  return true;
}

bool MarkupSession::Deny(std::int32_t id) {
  const Guest* guest = Find(id);
  if (stopped_ || guest == nullptr || guest->State != GuestState::Waiting) return false;
  Drop(id);
  outbox_.push_back(MarkupWire::Deny(id, std::nullopt));
  return true;
}

bool MarkupSession::Expire(std::int64_t now) {
  if (stopped_) return false;
  bool dropped = false;
  // After an erase the index stays put, since the next guest has moved into that place.
  for (std::size_t index = 0; index < guests_.size();) {
    const Guest& guest = guests_[index];
    // A request made at 0 s is still open at 59 s and is denied at 60 s.
    const bool timedOut = guest.State == GuestState::Waiting && now - guest.RequestedAt >= kSessionRequestTimeout;
    if (timedOut) outbox_.push_back(MarkupWire::Deny(guest.Id, MarkupWire::DenyReason::Timeout));
    // LeftAt counts from the departure, not from the clearing: if a guest left 130 s ago and its
    // markup is cleared now, the next Expire erases it.
    if (timedOut || (guest.Hidden() && now - guest.LeftAt >= kSessionHiddenLife)) {
      guests_.erase(guests_.begin() + static_cast<std::ptrdiff_t>(index));
      dropped = true;
    } else {
      ++index;
    }
  }
  dropped |= std::erase_if(notices_, [&](const auto& notice) { return now - notice.second >= kSessionNoticeLife; }) > 0;
  return dropped;
}

bool MarkupSession::CloseNotice(std::int32_t id) { return !stopped_ && DropNotice(id); }

bool MarkupSession::SetCanDraw(std::int32_t id, bool on) {
  Guest* guest = Find(id);
  if (stopped_ || guest == nullptr || guest->State != GuestState::Admitted || guest->CanDraw == on) return false;
  guest->CanDraw = on;
  // Queued ahead of the pointer and stroke endings that StopDrawing adds to the outbox.
  outbox_.push_back(MarkupWire::Draw(id, on));
  if (!on) StopDrawing(*guest);
  return true;
}

bool MarkupSession::Clear(std::int32_t id) {
  Guest* guest = Find(id);
  if (stopped_ || guest == nullptr || guest->State == GuestState::Waiting || guest->Hidden()) return false;
  ClearMine(*guest);
  outbox_.push_back(MarkupWire::Cleared(id));
  DropNotice(id);
  // A removed guest is refused by Back, so its entry has no further use. One that left by itself
  // stays, hidden, so that it can still return.
  if (guest->Removed) Drop(id);
  return true;
}

bool MarkupSession::ClearAll() {
  // The ids are gathered first because Clear may erase a guest, which would break a loop over
  // guests_.
  std::vector<std::int32_t> withMarkup;
  for (const Guest& guest : guests_) {
    if (guest.HasMarkup()) withMarkup.push_back(guest.Id);
  }
  bool any = false;
  for (const std::int32_t id : withMarkup) any |= Clear(id);
  return any;
}

bool MarkupSession::Remove(std::int32_t id, std::int64_t now) {
  Guest* guest = Find(id);
  if (stopped_ || guest == nullptr || guest->State != GuestState::Admitted) return false;
  // Set before Leave, which copies the flag into the notice and drops a removed guest without
  // markup at once. From then on `guest` may dangle, so the message below uses `id`.
  guest->Removed = true;
  Leave(id, now);
  outbox_.push_back(MarkupWire::Remove(id));
  return true;
}

bool MarkupSession::NewCode() {
  if (stopped_) return false;
  outbox_.push_back(MarkupWire::Code());
  return true;
}

bool MarkupSession::Stop() {
  if (stopped_) return false;
  stopped_ = true;
  guests_.clear();
  // Must go together with the guests: Markup and CatchUp look up the guest of each entry without a
  // null check.
  strokeOrder_.clear();
  notices_.clear();
  outbox_.push_back(MarkupWire::End());
  return true;
}

}  // namespace pelmorant
