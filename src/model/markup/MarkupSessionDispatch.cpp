/*
 * Turns the relay's messages into changes of the session and reports what changed as MarkupChange
 * flags. Receive lets MarkupWire parse the text and passes the root to Parse, which sorts by kind
 * and sender: "room" for the session itself, "join" and "back" for guests that may be unknown, and
 * the rest for a guest already in the list. Join, Back and Leave move a guest between waiting,
 * admitted and left. Drawing reaches FromAdmitted for admitted guests alone, so the handlers
 * behind it can rely on the guest having a colour.
 */
#include <string_view>

#include "model/markup/JoinCode.h"
#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"
#include "model/time/Ticks.h"

namespace pelmorant {
namespace {

constexpr std::size_t kSessionMaxLink = 300;
constexpr std::int64_t kSessionReturnWithin = 120 * kTicksPerSecond;

bool SessionLinkIsValid(std::string_view link) {
  return link.size() <= kSessionMaxLink && (link.starts_with("https://") || link.starts_with("http://"));
}

// Kinds a guest that may not draw sends in vain.
bool SessionIsDrawingKind(std::string_view kind) {
  return kind == "down" || kind == "pts" || kind == "up" || kind == "text" || kind == "wave" || kind == "ptr";
}

}  // namespace

MarkupChange MarkupSession::Receive(std::string_view text, std::int64_t now) {
  if (stopped_) return MarkupChange::None;
  return MarkupWire::Read(text, [&](const MarkupElement& root) { return Parse(root, now); });
}

// The order of the tests matters: "join" and "back" come before the lookup because their sender
// may not be in the list, and "bye" comes before the admitted test so that a waiting guest can
// withdraw its request.
MarkupChange MarkupSession::Parse(const Message& message, std::int64_t now) {
  const std::string_view kind = *MarkupWire::String(message, "t");
  const bool hasFrom = message.Member("from").has_value();
  // The mere presence of "from", even with an unusable value, rules a "room" out, so a message
  // marked with a sender cannot replace the code and link.
  if (kind == "room") return hasFrom ? MarkupChange::None : Room(message);
  const std::optional<std::int32_t> from = MarkupWire::Integer(message, "from", 1, INT32_MAX);
  if (!from) return MarkupChange::None;
  if (kind == "join") return Join(message, *from, now);
  if (kind == "back") return Back(*from, now);
  Guest* guest = Find(*from);
  if (guest == nullptr || guest->Removed) return MarkupChange::None;
  // "clear", "color" and "bye" still pass for a guest that may not draw.
  if (!guest->CanDraw && SessionIsDrawingKind(kind)) return MarkupChange::None;
  if (kind == "bye") return Leave(*from, now);
  if (guest->State != GuestState::Admitted) return MarkupChange::None;
  return FromAdmitted(*guest, kind, message);
}

MarkupChange MarkupSession::Room(const Message& message) {
  const std::optional<std::string_view> code = MarkupWire::String(message, "code");
  const std::optional<std::string_view> link = MarkupWire::String(message, "link");
  if (!code || !JoinCode::IsValid(*code) || !link || !SessionLinkIsValid(*link)) return MarkupChange::None;
  code_ = std::string(*code);
  link_ = std::string(*link);
  return MarkupChange::Session;
}

MarkupChange MarkupSession::Join(const Message& message, std::int32_t id, std::int64_t now) {
  const std::optional<std::string_view> name = MarkupWire::String(message, "name");
  if (!name) return MarkupChange::None;
  std::string filtered = MarkupWire::Name(*name);
  // Ids stay unique in the list: a hidden guest still kept with this id also refuses it.
  if (filtered.empty() || Find(id) != nullptr) return MarkupChange::None;
  // Waiting requests count too: with 11 guests listed, the next one is told the session is full
  // and is not stored.
  if (ListedCount() >= kMaxListed) {
    outbox_.push_back(MarkupWire::Deny(id, MarkupWire::DenyReason::Full));
    return MarkupChange::None;
  }
  Guest guest;
  guest.Id = id;
  guest.Name = std::move(filtered);
  guest.RequestedAt = now;
  guests_.push_back(std::move(guest));
  return MarkupChange::Guests;
}

MarkupChange MarkupSession::Back(std::int32_t id, std::int64_t now) {
  Guest* guest = Find(id);
  if (guest != nullptr && guest->State == GuestState::Admitted) return MarkupChange::None;
  // A guest that left at 0 s may return at 119 s but is late at 120 s. The late answer also goes
  // to unknown ids, waiting guests and removed ones.
  if (guest == nullptr || guest->State != GuestState::Left || guest->Removed ||
      now - guest->LeftAt >= kSessionReturnWithin) {
    outbox_.push_back(MarkupWire::Deny(id, MarkupWire::DenyReason::Late));
    if (guest != nullptr && guest->Hidden()) Drop(id);
    return MarkupChange::None;
  }
  // A guest with markup still shown kept its place and colour. A hidden one gave up both, so it
  // must fit the limit again and may need another colour.
  if (guest->Hidden()) {
    if (ListedCount() >= kMaxListed) {
      outbox_.push_back(MarkupWire::Deny(id, MarkupWire::DenyReason::Full));
      Drop(id);
      return MarkupChange::None;
    }
    // Must run while the guest is still hidden; once it is admitted, Taken would find the guest's
    // own colour and always replace it.
    if (guest->Color && Taken(*guest->Color)) guest->Color = FirstFreeColour();
  }
  guest->State = GuestState::Admitted;
  returnedGuest_ = id;
  MarkupChange change = MarkupChange::Returned | MarkupChange::Guests;
  if (DropNotice(id)) change |= MarkupChange::Notices;
  return change;
}

MarkupChange MarkupSession::Leave(std::int32_t id, std::int64_t now) {
  // The id must be in the list, as there is no null check; Parse and Remove have both found it
  // before calling.
  Guest& guest = *Find(id);
  if (guest.State == GuestState::Left) return MarkupChange::None;
  if (guest.State == GuestState::Waiting) {
    Drop(id);
    return MarkupChange::Guests;
  }
  // Comes before HasMarkup is read for the notice, because fading strokes end here and may have
  // been the guest's last markup.
  MarkupChange change = StopDrawing(guest);
  guest.State = GuestState::Left;
  guest.LeftAt = now;
  // Copied out now, since Drop may erase the guest that `guest` refers to.
  const MarkupNotice notice{guest.Id, guest.Name, guest.Removed, guest.HasMarkup()};
  if (guest.Removed && !guest.HasMarkup()) Drop(id);
  // Keeps at most one notice per guest, with the newest time.
  DropNotice(id);
  notices_.emplace_back(notice, now);
  return change | MarkupChange::Guests | MarkupChange::Notices;
}

MarkupChange MarkupSession::FromAdmitted(Guest& guest, std::string_view kind, const Message& message) {
  if (kind == "down") return Down(guest, message);
  if (kind == "pts") return Points(guest, message);
  if (kind == "up") return Up(guest, message);
  if (kind == "text") return Text(guest, message);
  if (kind == "wave") return Wave(guest, message);
  if (kind == "ptr") return Pointer(guest, message);
  if (kind == "clear") return ClearMine(guest);
  if (kind == "color") return Colour(guest, message);
  return MarkupChange::None;
}

}  // namespace pelmorant
