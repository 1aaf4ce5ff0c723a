/*
 * Turns one guest of a Markup session into the texts and bound members of its row in the host's
 * list. The row holds a fixed copy of the guest and changes nothing itself: a request goes out
 * through the actions with the guest's id, and the outcome shows in the row built at the next
 * refresh.
 */
#include "viewmodels/main/MarkupGuestRow.h"

#include "model/core/BindableMembers.h"
#include "model/core/EnumMembers.h"

namespace pelmorant {

std::string MarkupGuestRow::ColorName() const {
  return guest_.Color ? std::string(EnumName(*guest_.Color).value_or("")) : std::string();
}

std::string MarkupGuestRow::StateText() const {
  switch (guest_.State) {
    case GuestState::Waiting:
      return "asks to join";
    case GuestState::Admitted:
      return guest_.CanDraw ? "can draw" : "watching only: can't draw";
    case GuestState::Left:
      return "left";
  }
  return {};
}

void MarkupGuestRow::SetCanDraw(bool canDraw) {
  // guest_ stays as it is, so CanDraw() returns the old value until a new row replaces this one.
  if (canDraw != guest_.CanDraw) actions_.SetCanDraw(guest_.Id, canDraw);
}

const BindMemberList& MarkupGuestRow::BindableMembers() {
  using R = MarkupGuestRow;
  // Built once, at the first call, and shared by all rows. One-time bindings are enough because a
  // row's guest is const.
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("IsWaiting", &R::IsWaiting)
                                          .OneTime("IsLeft", &R::IsLeft)
                                          .OneTime("CanRemove", &R::CanRemove)
                                          .OneTime("ShowsCanDraw", &R::ShowsCanDraw)
                                          .OneTime("CanClear", &R::CanClear)
                                          .OneTime("IsUnverified", &R::IsUnverified)
                                          .OneTime("ColorName", &R::ColorName)
                                          .OneTime("StateText", &R::StateText)
                                          .OneTime("RequestText", &R::RequestText)
                                          .TwoWay("CanDraw", &R::CanDraw, &R::SetCanDraw)
                                          .Build());
  return members;
}

}  // namespace pelmorant
