#include "viewmodels/addons/AddOnRow.h"

#include <utility>

#include "model/core/BindableMembers.h"
#include "viewmodels/addons/AddOns.h"

namespace pelmorant {

AddOnRow::AddOnRow(pelmorant::AddOn addOn, bool installed) : addOn_(std::move(addOn)), installed_(installed) {}

const BindMemberList& AddOnRow::BindableMembers() {
  static const BindMemberList members(BindMembers<AddOnRow>()
                                          .OneTime("Name", &AddOnRow::Name)
                                          .OneTime("SizeText", &AddOnRow::SizeText)
                                          .OneWay("IsInstalled", &AddOnRow::IsInstalled)
                                          .OneWay("StatusText", &AddOnRow::StatusText)
                                          .Build());
  return members;
}

std::string AddOnRow::SizeText() const { return AddOns::Megabytes(addOn_.Size()); }

void AddOnRow::SetIsInstalled(bool installed) {
  CheckThread("IsInstalled");
  const bool changed = installed != installed_;
  installed_ = installed;
  Notify("IsInstalled");
  if (changed) Notify("StatusText");
}

std::string AddOnRow::StatusText() const { return installed_ ? "Installed" : "Not installed"; }

}  // namespace pelmorant
