#pragma once

#include <optional>
#include <string>

namespace pelmorant {

class BindMemberList;

// The main window's current notice; with a path it offers to show that file in the desktop's
// file manager. Each notice is a new object: the same text shown twice is two notices.
struct ToastNotice {
  std::string Text;
  std::optional<std::string> Path;

  static const BindMemberList& BindableMembers();
};

}  // namespace pelmorant
