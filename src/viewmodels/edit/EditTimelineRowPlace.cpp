// What a timeline row's header buttons show.
#include "viewmodels/edit/EditTimelineRowPlace.h"

#include <algorithm>

#include "model/core/BindableMembers.h"
#include "viewmodels/edit/EditTimelineLayout.h"

namespace pelmorant {

// Half of the height the button leaves free goes above it: a video row of 48 puts the button 14
// below Top, an audio row of 30 puts it 5 below.
double EditTimelineRowPlace::ButtonTop() const { return Top + (Height - EditTimelineMetrics::kButtonHeight) / 2; }

std::string EditTimelineRowPlace::CompactName() const {
  std::string compact = Name;
  // Only the space character is removed, so "Video 1" gives "Video1", and names that differ in
  // nothing but spaces give the same result.
  std::erase(compact, ' ');
  return compact;
}

std::string EditTimelineRowPlace::MuteToolTip() const {
  return "Mute " + Name + (Kind == TrackKind::Audio ? "" : " (its Linked sound)");
}

const BindMemberList& EditTimelineRowPlace::BindableMembers() {
  using R = EditTimelineRowPlace;
  // Built on the first call and shared by later ones. The strings repeat kMemberNames and
  // kComputedNames in the header, so a renamed member has to change in both places.
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("Kind", &R::Kind)
                                          .OneTime("Muted", &R::Muted)
                                          .OneTime("Top", &R::Top)
                                          .OneTime("Height", &R::Height)
                                          .OneTime("ButtonTop", &R::ButtonTop)
                                          .OneTime("CompactName", &R::CompactName)
                                          .OneTime("MuteToolTip", &R::MuteToolTip)
                                          .Build());
  return members;
}

}  // namespace pelmorant
