#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/markup/MarkupGuest.h"

namespace pelmorant {

class BindMemberList;

// One guest in the host's guest list, built anew at each refresh of the list, with the view
// model's answers to call with the guest's id. UI thread.
class MarkupGuestRow {
 public:
  struct Actions {
    std::function<void(std::int32_t)> Allow;
    std::function<void(std::int32_t)> Deny;
    std::function<void(std::int32_t)> Remove;
    std::function<void(std::int32_t, bool)> SetCanDraw;
    std::function<void(std::int32_t)> Clear;
  };

  MarkupGuestRow(MarkupGuest guest, Actions actions) : guest_(std::move(guest)), actions_(std::move(actions)) {}

  static const BindMemberList& BindableMembers();

  const MarkupGuest& Guest() const { return guest_; }
  std::int32_t Id() const { return guest_.Id; }
  const std::string& Name() const { return guest_.Name; }
  bool IsWaiting() const { return guest_.State == GuestState::Waiting; }
  bool IsLeft() const { return guest_.State == GuestState::Left; }
  bool CanRemove() const { return guest_.State == GuestState::Admitted; }
  bool ShowsCanDraw() const { return guest_.State == GuestState::Admitted; }
  bool CanClear() const { return !IsWaiting(); }
  bool IsUnverified() const { return true; }
  // The member name of the guest's colour; empty while it has none.
  std::string ColorName() const;
  std::string StateText() const;
  std::string RequestText() const { return guest_.Name + " (unverified) wants to mark up your screen"; }

  bool CanDraw() const { return guest_.CanDraw; }
  // A value other than the guest's asks the view model to change it; the same value asks nothing.
  void SetCanDraw(bool canDraw);

  void Allow() const { actions_.Allow(guest_.Id); }
  void Deny() const { actions_.Deny(guest_.Id); }
  void Remove() const { actions_.Remove(guest_.Id); }
  void Clear() const { actions_.Clear(guest_.Id); }

 private:
  const MarkupGuest guest_;
  const Actions actions_;
};

}  // namespace pelmorant
