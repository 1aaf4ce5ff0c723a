#include "model/screen/ScreenPicture.h"

#include "model/core/BindableMembers.h"

namespace pelmorant {

const BindMemberList& ScreenPicture::BindableMembers() {
  static const BindMemberList members(BindMembers<ScreenPicture>()
                                          .OneTime("Bgra", &ScreenPicture::Bgra)
                                          .OneTime("Width", &ScreenPicture::Width)
                                          .OneTime("Height", &ScreenPicture::Height)
                                          .Build());
  return members;
}

}  // namespace pelmorant
