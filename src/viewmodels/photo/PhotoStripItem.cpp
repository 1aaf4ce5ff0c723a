/*
 * Composes a strip picture's accessible name and builds its binding table, where each member is
 * read once.
 */
#include "viewmodels/photo/PhotoStripItem.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

// An open picture named a.png with unsaved edits gives "a.png, unsaved edits, open".
std::string PhotoStripItem::AccessibleName() const {
  std::string text = Name;
  if (HasUnsavedEdits) text += ", unsaved edits";
  if (IsOpen) text += ", open";
  return text;
}

const BindMemberList& PhotoStripItem::BindableMembers() {
  // Pixels is not in the table: it counts when items are compared, but cannot be bound by name
  // here.
  static const BindMemberList members(BindMembers<PhotoStripItem>()
                                          .OneTime("Key", &PhotoStripItem::Key)
                                          .OneTime("Path", &PhotoStripItem::Path)
                                          .OneTime("Name", &PhotoStripItem::Name)
                                          .OneTime("HasUnsavedEdits", &PhotoStripItem::HasUnsavedEdits)
                                          .OneTime("IsOpen", &PhotoStripItem::IsOpen)
                                          .OneTime("AccessibleName", &PhotoStripItem::AccessibleName)
                                          .Build());
  return members;
}

}  // namespace pelmorant
