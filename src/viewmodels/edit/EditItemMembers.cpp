// What the project and footage list rows offer their item templates.
#include "model/core/BindableMembers.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditProjectItem.h"

namespace pelmorant {

const BindMemberList& EditProjectItem::BindableMembers() {
  using R = EditProjectItem;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("IsOpen", &R::IsOpen)
                                          .OneTime("AccessibleName", &R::AccessibleName)
                                          .Build());
  return members;
}

const BindMemberList& EditFootageItem::BindableMembers() {
  using R = EditFootageItem;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("Path", &R::Path)
                                          .OneTime("Kind", &R::Kind)
                                          .OneTime("LengthText", &R::LengthText)
                                          .OneTime("IsMissing", &R::IsMissing)
                                          .OneTime("Thumbnail", &R::Thumbnail)
                                          .OneTime("AccessibleName", &R::AccessibleName)
                                          .Build());
  return members;
}

}  // namespace pelmorant
