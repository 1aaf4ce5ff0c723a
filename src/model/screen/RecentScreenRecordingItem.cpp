#include "model/screen/RecentScreenRecordingItem.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

const BindMemberList& RecentScreenRecordingItem::BindableMembers() {
  using R = RecentScreenRecordingItem;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Path", &R::Path)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("DateText", &R::DateText)
                                          .OneTime("SizeText", &R::SizeText)
                                          .OneTime("AccessibleName", &R::AccessibleName)
                                          .OneTime("DetailText", &R::DetailText)
                                          .Build());
  return members;
}

}  // namespace pelmorant
