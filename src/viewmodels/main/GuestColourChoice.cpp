/*
 * Gives a palette colour its text forms and binds them as read once, so a colour that becomes
 * taken needs a new row.
 */
#include "viewmodels/main/GuestColourChoice.h"

#include <fmt/format.h>

#include "model/core/BindableMembers.h"

namespace pelmorant {

// The mask drops the alpha byte and the padding keeps leading zeros: 0xFF00A0FF gives "#00A0FF".
std::string GuestColourChoice::Rgb() const { return fmt::format("#{:06X}", colour_.Argb & 0xFFFFFFu); }

// Mine is tested first, so the guest's own colour is not called taken when both flags are set.
std::string GuestColourChoice::Label() const {
  if (colour_.Mine) return colour_.Name + ", your colour";
  if (colour_.Taken) return colour_.Name + ", taken";
  return colour_.Name;
}

const BindMemberList& GuestColourChoice::BindableMembers() {
  using R = GuestColourChoice;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Rgb", &R::Rgb)
                                          .OneTime("IsMine", &R::IsMine)
                                          .OneTime("CanChoose", &R::CanChoose)
                                          .OneTime("Label", &R::Label)
                                          .Build());
  return members;
}

}  // namespace pelmorant
