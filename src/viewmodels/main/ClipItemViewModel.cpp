/*
 * Makes the texts of a clip row and binds its members as read once, so a change to a clip is shown
 * by a new row and not by a notification.
 */
#include "viewmodels/main/ClipItemViewModel.h"

#include <fmt/format.h>

#include "model/core/BindableMembers.h"
#include "model/time/Ticks.h"

namespace pelmorant {

std::string ClipItemViewModel::AccessibleName() const {
  return Name + ", " + DurationText + (IsSelected ? ", selected" : "");
}

std::string ClipItemViewModel::FormatDuration(TimeSpan duration) {
  // Negative spans become zero before the split, as their remainders would be negative too.
  const std::int64_t ticks = std::max<std::int64_t>(duration.count(), 0);
  // The remainder is taken first and then divided, and fractions of a second are cut off: 3725.9 s
  // gives "62:05".
  return fmt::format("{}:{:02}", ticks / kTicksPerMinute, ticks % kTicksPerMinute / kTicksPerSecond);
}

const BindMemberList& ClipItemViewModel::BindableMembers() {
  static const BindMemberList members(BindMembers<ClipItemViewModel>()
                                          .OneTime("Id", &ClipItemViewModel::Id)
                                          .OneTime("Name", &ClipItemViewModel::Name)
                                          .OneTime("DurationText", &ClipItemViewModel::DurationText)
                                          .OneTime("IsSelected", &ClipItemViewModel::IsSelected)
                                          .OneTime("AccessibleName", &ClipItemViewModel::AccessibleName)
                                          .Build());
  return members;
}

}  // namespace pelmorant
