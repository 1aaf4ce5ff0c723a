/*
 * Replaces a shortcut row's key caps and builds its binding table, in which only the key caps, the
 * off state and the caption are followed after the first read.
 */
#include "viewmodels/main/ShortcutRow.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

void ShortcutRow::SetKeys(std::vector<std::string> keys) {
  CheckThread("Keys");
  if (keys == keys_) return;
  keys_ = std::move(keys);
  // IsOff is computed from keys_ and has no setter, so its change must be announced here.
  Notify({"Keys", "IsOff"});
}

const BindMemberList& ShortcutRow::BindableMembers() {
  using M = ShortcutRow;
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("Action", &M::Action)
                                          .OneTime("Title", &M::Title)
                                          .OneTime("PropertyName", &M::PropertyName)
                                          .OneWay("Keys", &M::Keys)
                                          .OneWay("IsOff", &M::IsOff)
                                          .OneWay("Caption", &M::Caption)
                                          .Build());
  return members;
}

}  // namespace pelmorant
