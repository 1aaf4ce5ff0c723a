// What the project and footage list rows offer their item templates.
#include "model/core/BindableMembers.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditOverlayItem.h"
#include "viewmodels/edit/EditProjectItem.h"
#include "viewmodels/edit/EditTrackItem.h"

namespace pelmorant {

// The list is built on the first call and kept in a function-local static, so later calls get the
// same object by reference; C++ runs that initialization once even when threads race for it.
const BindMemberList& EditProjectItem::BindableMembers() {
  using R = EditProjectItem;
  // The strings are plain text that the compiler does not tie to the member beside them: a renamed
  // member keeps its old binding name until the string is changed too. Fields and const methods
  // such as AccessibleName are registered the same way.
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("IsOpen", &R::IsOpen)
                                          .OneTime("AccessibleName", &R::AccessibleName)
                                          .Build());
  return members;
}

// Built once and shared, as for the project rows. A member left out of this chain is not in the
// list, even if the struct has it.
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

// The row's Segments are not registered: the timeline layout reads them directly in C++, not
// through a binding.
const BindMemberList& EditTrackItem::BindableMembers() {
  using R = EditTrackItem;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("Id", &R::Id)
                                          .OneTime("Kind", &R::Kind)
                                          .OneTime("Name", &R::Name)
                                          .OneTime("Muted", &R::Muted)
                                          .Build());
  return members;
}

// Place and Frame are not registered as such. Place is offered as four separate numbers, through
// the methods that return its sides as doubles; they are frame pixels, so they do not follow the
// preview's scale.
const BindMemberList& EditOverlayItem::BindableMembers() {
  using R = EditOverlayItem;
  static const BindMemberList members(BindMembers<R>()
                                          .OneTime("SegmentId", &R::SegmentId)
                                          .OneTime("OpacityPercent", &R::OpacityPercent)
                                          .OneTime("X", &R::X)
                                          .OneTime("Y", &R::Y)
                                          .OneTime("Width", &R::Width)
                                          .OneTime("Height", &R::Height)
                                          .Build());
  return members;
}

}  // namespace pelmorant
