/*
 * Builds, on first use, the one shared table that binds a notice's text and path, both read once.
 */
#include "viewmodels/main/ToastNotice.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

const BindMemberList& ToastNotice::BindableMembers() {
  static const BindMemberList members(
      BindMembers<ToastNotice>().OneTime("Text", &ToastNotice::Text).OneTime("Path", &ToastNotice::Path).Build());
  return members;
}

}  // namespace pelmorant
