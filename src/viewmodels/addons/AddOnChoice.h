#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/core/Observable.h"
#include "viewmodels/addons/AddOnRow.h"

namespace pelmorant {

class BindMemberList;

// One check box of the first-start add-on chooser, over the catalogue's row. UI thread.
class AddOnChoice final : public Observable {
 public:
  // `changed` runs when the user changes the choice.
  AddOnChoice(std::shared_ptr<AddOnRow> row, std::function<void()> changed);

  static const BindMemberList& BindableMembers();

  const std::shared_ptr<AddOnRow>& Row() const { return row_; }
  // Installed, chosen by the user, or needed by another chosen add-on.
  bool IsChosen() const;
  // Ignored unless CanChoose.
  void SetIsChosen(bool chosen);
  // Not installed and needed by no other choice.
  bool CanChoose() const;
  std::optional<std::string> StatusText() const;
  // Name, size and status, for screen readers.
  std::string AutomationName() const;
  bool HasFailed() const;

  // The last download failure's text (none clears it); refreshes.
  void SetFailure(std::optional<std::string> text);
  // The name of the chosen add-on that needs this one, or none; false when it did not change.
  bool SetNeededBy(std::optional<std::string> name);
  // Announces IsChosen, CanChoose, StatusText and AutomationName.
  void Refresh();

 private:
  const std::shared_ptr<AddOnRow> row_;
  const std::function<void()> changed_;
  std::optional<std::string> failure_;
  std::optional<std::string> neededBy_;
  bool chosen_ = false;
};

}  // namespace pelmorant
