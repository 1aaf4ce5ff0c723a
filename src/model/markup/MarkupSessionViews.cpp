/*
 * Builds the lists that show the session's current state, and the messages that bring one guest up
 * to date. The views read guests_ and strokeOrder_ afresh on each call and leave them unchanged,
 * while TakeMoments empties what it returns and CatchUp adds to outbox_. Markup and CatchUp follow
 * strokeOrder_, so strokes keep the order in which they were started across guests, and they need
 * each entry there to have its guest and stroke.
 */
#include <algorithm>
#include <memory>
#include <span>

#include "model/markup/MarkupCatchUpWire.h"
#include "model/markup/MarkupSession.h"
#include "model/markup/MarkupWire.h"

namespace pelmorant {
namespace {

// The shared empty list stands for an empty view, so unchanged empty views compare equal.
template <typename T>
GuestList<T> SessionShare(std::vector<T> items) {
  if (items.empty()) return EmptyGuestList<T>();
  return std::make_shared<const std::vector<T>>(std::move(items));
}

}  // namespace

std::vector<MarkupGuest> MarkupSession::Guests() const {
  std::vector<MarkupGuest> listed;
  for (const Guest& guest : guests_) {
    if (!guest.Hidden()) listed.push_back({guest.Id, guest.Name, guest.State, guest.Color, guest.CanDraw});
  }
  return listed;
}

std::vector<InkColor> MarkupSession::GuestColors() const {
  std::vector<InkColor> colors;
  for (const Guest& guest : guests_) {
    if (!guest.Hidden() && guest.Color) colors.push_back(*guest.Color);
  }
  return colors;
}

std::vector<MarkupNotice> MarkupSession::Notices() const {
  std::vector<MarkupNotice> notices;
  notices.reserve(notices_.size());
  for (const auto& [notice, at] : notices_) {
    const Guest* guest = Find(notice.Guest);
    MarkupNotice current = notice;
    // Worked out from the guest as it is now. A removed guest without markup is already gone from
    // the list while its notice still shows, hence the null test.
    current.HasMarkup = guest != nullptr && !guest->Hidden() && guest->HasMarkup();
    notices.push_back(std::move(current));
  }
  return notices;
}

GuestList<GuestStroke> MarkupSession::Markup() const {
  std::vector<GuestStroke> strokes;
  strokes.reserve(strokeOrder_.size());
  const Guest* guest = nullptr;
  for (const auto& [guestId, strokeId] : strokeOrder_) {
    // Neighbouring entries often share a guest, so the search through guests_ runs again only when
    // the id changes.
    if (guest == nullptr || guest->Id != guestId) guest = Find(guestId);
    // `at` throws std::out_of_range if strokeOrder_ names a stroke the guest no longer has, which
    // is why Fade and ClearMine update both.
    const Stroke& stroke = guest->Strokes.at(strokeId);
    strokes.push_back(GuestStroke{guestId, *guest->Color, stroke.Width, stroke.Snapshot(), stroke.Fading});
  }
  return SessionShare(std::move(strokes));
}

GuestList<GuestText> MarkupSession::Texts() const {
  std::vector<GuestText> texts;
  for (const Guest& guest : guests_) {
    // Guests come in request order and each guest's texts by rising id, as the map sorts them.
    for (const auto& [id, text] : guest.Texts) texts.push_back(text);
  }
  return SessionShare(std::move(texts));
}

GuestList<GuestPointer> MarkupSession::Pointers() const {
  std::vector<GuestPointer> pointers;
  for (const Guest& guest : guests_) {
    if (guest.Pointer) pointers.push_back(GuestPointer{guest.Id, *guest.Color, guest.Name, *guest.Pointer});
  }
  return SessionShare(std::move(pointers));
}

GuestOverlay MarkupSession::Overlay() const { return GuestOverlay{Texts(), Pointers()}; }

GuestMoments MarkupSession::TakeMoments() {
  // Each exchange leaves an empty vector behind, so a moment is delivered once and a second call
  // right after gives empty lists.
  return GuestMoments{SessionShare(std::exchange(waves_, {})), SessionShare(std::exchange(faded_, {})),
                      SessionShare(std::exchange(cleared_, {}))};
}

std::string MarkupSession::Roster() const {
  std::vector<MarkupWire::RosterMember> members;
  for (const Guest& guest : guests_) {
    // Waiting guests have no colour and drop out here; one that left with markup still shown stays
    // in.
    if (guest.Color && !guest.Hidden()) members.push_back({guest.Id, guest.Name, *guest.Color});
  }
  return MarkupWire::Roster(members, hostColor_);
}

void MarkupSession::CatchUp(std::int32_t id) {
  const Guest* newcomer = Find(id);
  if (stopped_ || newcomer == nullptr || newcomer->State != GuestState::Admitted) return;
  for (const auto& [guestId, strokeId] : strokeOrder_) {
    // A guest that came back is not sent its own strokes.
    if (guestId == id) continue;
    const Stroke& stroke = Find(guestId)->Strokes.at(strokeId);
    const std::span<const InkPoint> points = stroke.Points();
    outbox_.push_back(MarkupWire::CatchUp::Down(id, guestId, strokeId, points[0].X, points[0].Y, stroke.Width, stroke.Fading));
    // The Down message above carries point 0, so the pieces start at 1: 2,500 points give pieces
    // of 1,000, 1,000 and 499, and a single point gives none.
    for (std::size_t first = 1; first < points.size(); first += kCatchUpPiece) {
      outbox_.push_back(
          MarkupWire::CatchUp::Pts(id, guestId, strokeId, points.subspan(first, std::min(kCatchUpPiece, points.size() - first))));
    }
    // Without an Up the stroke stays open for the guest, so points still to come can extend it.
    if (stroke.Ended) outbox_.push_back(MarkupWire::CatchUp::Up(id, guestId, strokeId));
  }
  for (const Guest& guest : guests_) {
    if (guest.Id == id) continue;
    for (const auto& [textId, text] : guest.Texts) {
      outbox_.push_back(MarkupWire::CatchUp::Text(id, guest.Id, textId, text.At.X, text.At.Y, text.Size, text.Text));
    }
  }
}

}  // namespace pelmorant
