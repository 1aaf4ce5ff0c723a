#pragma once

#include <string>

#include "model/addons/AddOn.h"
#include "model/core/Observable.h"

namespace pelmorant {

class BindMemberList;

// One add-on's row on the Settings page: its name, size and whether it is installed. UI thread.
class AddOnRow final : public Observable {
 public:
  AddOnRow(pelmorant::AddOn addOn, bool installed);

  static const BindMemberList& BindableMembers();

  const pelmorant::AddOn& AddOn() const { return addOn_; }
  const std::string& Name() const { return addOn_.Name; }
  std::string SizeText() const;
  bool IsInstalled() const { return installed_; }
  // Notifies "IsInstalled" and, when it changed, "StatusText".
  void SetIsInstalled(bool installed);
  // "Installed" or "Not installed".
  std::string StatusText() const;

 private:
  const pelmorant::AddOn addOn_;
  bool installed_;
};

}  // namespace pelmorant
