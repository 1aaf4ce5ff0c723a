/*
 * Follows the area brush without running any AI: how presses and drags build a mask, and which
 * actions throw it away. Painting happens through the view model, and the checks look at both the
 * mask flag and the list of strokes, which must agree. The mask belongs to one target in one
 * committed state, so edits, undo, switching and selecting another target drop it, while a mere
 * preview does not.
 */
#include <functional>

#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelAreaBrushTest : public testing::PhotoMarksTestKit {
 protected:
  // Selects the brush before it paints, since a press with another tool makes no mask. The point
  // lies inside the pictures used here.
  void Paint() {
    photo_->SetTool(PhotoTool::RemoveArea);
    photo_->PaintAt(100, 100);
    ASSERT_TRUE(photo_->HasAreaMask());
  }
  // Checks both, so strokes left on screen after the mask is gone would fail too.
  bool NoMask() const { return !photo_->HasAreaMask() && photo_->AreaStrokes().empty(); }
};

TEST_F(PhotoViewModelAreaBrushTest, TheBrushSizeStaysWithinOneToAThousand) {
  for (const auto [set, stored] : {std::pair{0.0, 1.0}, {5000.0, 1000.0}, {25.0, 25.0}}) {
    photo_->SetBrushSize(set);
    EXPECT_EQ(photo_->BrushSize(), stored) << set;
  }
}

// A press outside paints nothing but still begins the drag, so moving on into the picture can
// paint. The stroke then starts at the first point reported inside, here (10, 100), and not at the
// edge it crossed.
TEST_F(PhotoViewModelAreaBrushTest, APressOutsideMakesNoMaskAndADragFromOutsideStartsWhereThePictureBegins) {
  OpenPicture();
  photo_->PaintAt(100, 100);
  EXPECT_TRUE(NoMask());  // only with the area brush

  photo_->SetTool(PhotoTool::RemoveArea);
  photo_->PaintAt(-100, 100);
  EXPECT_TRUE(NoMask());
  photo_->PaintTo(-50, 100);
  EXPECT_TRUE(NoMask());
  photo_->PaintTo(10, 100);
  EXPECT_TRUE(photo_->HasAreaMask());
  ASSERT_EQ(photo_->AreaStrokes().size(), 1u);
  EXPECT_EQ(photo_->AreaStrokes()[0].Points, (std::vector<PhotoPoint>{{10, 100}}));
  photo_->PaintTo(30, 100);
  EXPECT_EQ(photo_->AreaStrokes()[0].Points, (std::vector<PhotoPoint>{{10, 100}, {30, 100}}));
}

// The order of the cases matters. Undo takes back the rotation of the first case, so the pasted
// layer is again under (200, 150), the middle of the 400 x 300 picture, for the third. The switch
// comes last because the loop needs a pasted layer in the open picture.
TEST_F(PhotoViewModelAreaBrushTest, TheMaskGoesAfterAnEditAnUndoASwitchOrANewTarget) {
  Open(Picture(folder_ / "Snapshots" / "b.png", 200, 100));
  OpenPicture();
  ASSERT_TRUE(photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(PhotoPixels::Bytes(20 * 20 * 4, 255), 20, 20)));
  photo_->ClearPastedSelection();
  struct Case {
    const char* Name;
    std::function<void()> Change;
  };
  const Case cases[] = {
      {"edit", [&] { photo_->RotateLeft(); }},
      {"undo", [&] { photo_->Undo(); }},
      {"new target", [&] { photo_->SelectPastedAt(200, 150); }},
      {"switch",
       [&] {
         for (const auto& item : photo_->Strip()->Items()) {
           if (!item->IsOpen) photo_->SetSelectedItem(item);
         }
         Settle();
       }},
  };
  for (const Case& c : cases) {
    // Puts the target back to the base picture, so that selecting the layer in the third case
    // really is a change of target.
    photo_->ClearPastedSelection();
    Paint();
    const PhotoLayer layer = photo_->Committed()->Pasted->back();
    // Moves the layer by 5 without committing it, as during a drag. The mask must survive that,
    // and cancelling the drag leaves the committed state as it was before the real change.
    photo_->Preview(photo_->Committed()->Place(layer->Id, photo_->Committed()->PoseOf(layer->Id)->Moved(5, 0)));
    EXPECT_TRUE(photo_->HasAreaMask()) << c.Name << ": a preview keeps it";
    photo_->CancelDrag();
    c.Change();
    EXPECT_TRUE(NoMask()) << c.Name;
  }
}

// Escape undoes one thing at a time: the first clears the mask and keeps the brush, the second
// puts the brush away. Choosing another tool clears the mask directly.
TEST_F(PhotoViewModelAreaBrushTest, EscapeAndLeavingTheBrushClearTheMaskBeforeTheTool) {
  OpenPicture();
  Paint();
  EXPECT_TRUE(photo_->Escape());
  EXPECT_TRUE(NoMask());
  EXPECT_EQ(photo_->Tool(), PhotoTool::RemoveArea);
  EXPECT_TRUE(photo_->Escape());
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);

  Paint();
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_TRUE(NoMask());
}

}  // namespace
}  // namespace pelmorant
