#include "viewmodels/addons/AddOnChoice.h"

#include <utility>

#include "model/core/BindableMembers.h"

namespace pelmorant {

AddOnChoice::AddOnChoice(std::shared_ptr<AddOnRow> row, std::function<void()> changed)
    : row_(std::move(row)), changed_(std::move(changed)) {}

const BindMemberList& AddOnChoice::BindableMembers() {
  static const BindMemberList members(BindMembers<AddOnChoice>()
                                          .OneTime("Row", &AddOnChoice::Row)
                                          .TwoWay("IsChosen", &AddOnChoice::IsChosen, &AddOnChoice::SetIsChosen)
                                          .OneWay("CanChoose", &AddOnChoice::CanChoose)
                                          .OneWay("StatusText", &AddOnChoice::StatusText)
                                          .OneWay("AutomationName", &AddOnChoice::AutomationName)
                                          .OneWay("HasFailed", &AddOnChoice::HasFailed)
                                          .Build());
  return members;
}

bool AddOnChoice::IsChosen() const { return row_->IsInstalled() || chosen_ || neededBy_.has_value(); }

void AddOnChoice::SetIsChosen(bool chosen) {
  CheckThread("IsChosen");
  if (!CanChoose()) return;
  const bool before = IsChosen();
  chosen_ = chosen;
  if (IsChosen() == before) return;
  Notify("IsChosen");
  if (changed_) changed_();
}

bool AddOnChoice::CanChoose() const { return !row_->IsInstalled() && !neededBy_; }

std::optional<std::string> AddOnChoice::StatusText() const {
  if (row_->IsInstalled()) return "Installed";
  if (failure_) return failure_;
  if (neededBy_) return "Needed by " + *neededBy_;
  return std::nullopt;
}

std::string AddOnChoice::AutomationName() const {
  std::string name = row_->Name() + ", " + row_->SizeText();
  if (const std::optional<std::string> status = StatusText()) name += ", " + *status;
  return name;
}

bool AddOnChoice::HasFailed() const { return !row_->IsInstalled() && failure_.has_value(); }

void AddOnChoice::SetFailure(std::optional<std::string> text) {
  CheckThread("Failure");
  failure_ = std::move(text);
  Refresh();
}

bool AddOnChoice::SetNeededBy(std::optional<std::string> name) {
  CheckThread("NeededBy");
  if (name == neededBy_) return false;
  neededBy_ = std::move(name);
  return true;
}

void AddOnChoice::Refresh() { Notify({"IsChosen", "CanChoose", "StatusText", "AutomationName"}); }

}  // namespace pelmorant
