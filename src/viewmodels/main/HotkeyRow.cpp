/*
 * Updates a hotkey row's status text and lists what the view can bind to, with the changing
 * members kept apart from those read once.
 */
#include "viewmodels/main/HotkeyRow.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

// Notifies even when the text is the same as before.
void HotkeyRow::SetStatus(std::string text) {
  CheckThread("Status");
  status_ = std::move(text);
  Notify("Status");
}

// The OneWay members follow later changes, so code that changes one has to notify under the name
// used here, as SetStatus does.
const BindMemberList& HotkeyRow::BindableMembers() {
  using M = HotkeyRow;
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("Action", &M::Action)
                                          .OneTime("Title", &M::Title)
                                          .OneTime("Header", &M::Header)
                                          .OneWay("ComboText", &M::ComboText)
                                          .OneWay("Status", &M::Status)
                                          .OneWay("IsCapturing", &M::IsCapturing)
                                          .OneWay("IsChanged", &M::IsChanged)
                                          .OneTime("IsShown", &M::IsShown)
                                          .Build());
  return members;
}

}  // namespace pelmorant
