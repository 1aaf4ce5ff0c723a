#pragma once

#include <optional>
#include <string>

#include "model/core/Observable.h"
#include "model/settings/HotkeyAction.h"

namespace pelmorant {

class BindMemberList;

// What the registration of one action's hotkey came to: the combination in force, or why none is.
struct HotkeyStatus {
  std::optional<std::string> Combo;
  std::optional<std::string> Error;
};

// One row of the hotkeys page: an action, its combination ("Off" without one, "Press keys…"
// while the row captures) and why a combination was refused or whether it registered. The
// main view model's hotkeys block keeps it up to date. UI thread.
class HotkeyRow final : public Observable {
 public:
  HotkeyRow(HotkeyAction action, std::string title, std::optional<std::string> header)
      : action_(action), title_(std::move(title)), header_(std::move(header)) {}

  static const BindMemberList& BindableMembers();

  HotkeyAction Action() const { return action_; }
  const std::string& Title() const { return title_; }
  // The group heading shown above the row, for the first row of a group.
  const std::optional<std::string>& Header() const { return header_; }
  const std::string& ComboText() const { return comboText_; }
  const std::string& Status() const { return status_; }
  bool IsCapturing() const { return capturing_; }
  // The combination differs from the action's default.
  bool IsChanged() const { return changed_; }
  bool IsShown() const { return true; }

  void SetComboText(std::string text) { Set(comboText_, std::move(text), "ComboText"); }
  // Announces "Status" also when the text stays the same.
  void SetStatus(std::string text);
  void SetCapturing(bool on) { Set(capturing_, on, "IsCapturing"); }
  void SetChanged(bool changed) { Set(changed_, changed, "IsChanged"); }

 private:
  const HotkeyAction action_;
  const std::string title_;
  const std::optional<std::string> header_;
  std::string comboText_;
  std::string status_;
  bool capturing_ = false;
  bool changed_ = false;
};

}  // namespace pelmorant
