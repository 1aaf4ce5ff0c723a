/*
 * Binds the four numbers of the selected overlay's rectangle for the window, each through an
 * accessor read once, so showing a moved or resized rectangle takes a new item.
 */
#include "viewmodels/overlays/OverlayRectItem.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

const BindMemberList& OverlayRectItem::BindableMembers() {
  using M = OverlayRectItem;
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("X", &M::X)
                                          .OneTime("Y", &M::Y)
                                          .OneTime("Width", &M::Width)
                                          .OneTime("Height", &M::Height)
                                          .Build());
  return members;
}

}  // namespace pelmorant
