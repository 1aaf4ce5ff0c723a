/*
 * Keeps one saved-text slot's text on two paths: an edit is cut, compared, stored, announced and
 * then reported, while a loaded text is stored and announced as it comes.
 */
#include "viewmodels/main/SavedTextRow.h"

#include "model/core/BindableMembers.h"
#include "model/settings/SavedTextSettings.h"

namespace pelmorant {

void SavedTextRow::SetText(std::string text) {
  CheckThread("Text");
  std::string cut = SavedTextSettings::Cut(text);
  // Compared after the cut, so an edit that only adds text the cut removes ends here.
  if (cut == text_) return;
  text_ = std::move(cut);
  Notify("Text");
  // Called last, so the callback already reads the new text; an empty one is skipped.
  if (edited_) edited_();
}

void SavedTextRow::LoadText(std::string text) {
  CheckThread("Text");
  text_ = std::move(text);
  Notify("Text");
}

const BindMemberList& SavedTextRow::BindableMembers() {
  using M = SavedTextRow;
  static const BindMemberList members(BindMembers<M>()
                                          .OneTime("Number", &M::Number)
                                          .OneTime("Title", &M::Title)
                                          .TwoWay("Text", &M::Text, &M::SetText)
                                          .OneWay("Keys", &M::Keys)
                                          .OneWay("IsShown", &M::IsShown)
                                          .OneWay("IsNext", &M::IsNext)
                                          .Build());
  return members;
}

}  // namespace pelmorant
