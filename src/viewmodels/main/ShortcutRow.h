#pragma once

#include <string>
#include <vector>

#include "model/core/Observable.h"
#include "model/settings/HotkeyAction.h"

namespace pelmorant {

class BindMemberList;

// One hotkey shown beside a screen or text tool: the action, its key caps (none while it has no
// hotkey) and a caption that the tool's block keeps up to date. `PropertyName` names the main
// view model's text property that says the same in words. UI thread.
class ShortcutRow final : public Observable {
 public:
  ShortcutRow(HotkeyAction action, std::string title, std::string propertyName)
      : action_(action), title_(std::move(title)), propertyName_(std::move(propertyName)) {}

  static const BindMemberList& BindableMembers();

  HotkeyAction Action() const { return action_; }
  const std::string& Title() const { return title_; }
  const std::string& PropertyName() const { return propertyName_; }
  const std::vector<std::string>& Keys() const { return keys_; }
  bool IsOff() const { return keys_.empty(); }
  const std::string& Caption() const { return caption_; }

  // The same keys again change nothing; other keys announce "Keys" and "IsOff".
  void SetKeys(std::vector<std::string> keys);
  void SetCaption(std::string caption) { Set(caption_, std::move(caption), "Caption"); }

 private:
  const HotkeyAction action_;
  const std::string title_;
  const std::string propertyName_;
  std::vector<std::string> keys_;
  std::string caption_;
};

}  // namespace pelmorant
