/*
 * Checks that members can be found by name in the member lists and read through them. Find gives
 * the position of a member, and the getter there is called with the object, first for the view
 * model and then for a strip item.
 */
#include "model/core/BindableMembers.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelMembersTest : public testing::PhotoViewModelTestKit {};

TEST_F(PhotoViewModelMembersTest, TheCanvasFindsWhatItBindsTo) {
  const BindMemberList& members = PhotoViewModel::BindableMembers();
  for (const char* name : {"HasPicture", "Strip", "SelectedItem", "AngleText", "ZoomText", "EmptyText", "CanUndo",
                           "CanRedo", "HasSelection", "HasGroup", "HasSelectedPastedImage"}) {
    EXPECT_TRUE(members.Find(name)) << name;
  }
  EXPECT_EQ(members.Members()[*members.Find("EmptyText")].Get(photo_.get()),
            BindValue(std::string("Open a picture, drop one here, or paste one with Ctrl+V.")));

  // The strip's items show their names.
  Open(Picture(folder_ / "a.png"));
  const BindValue item = photo_->Strip()->ItemAt(0);
  // The value carries the item together with its own member list.
  const auto& object = std::get<BindObject>(item);
  EXPECT_EQ(object.Members->Members()[*object.Members->Find("AccessibleName")].Get(object.Object.get()),
            BindValue(std::string("a.png, open")));
}

}  // namespace
}  // namespace pelmorant
