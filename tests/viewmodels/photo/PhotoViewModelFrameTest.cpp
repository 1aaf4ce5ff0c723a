/*
 * Exercises crop, rotation, straightening and blur on a 400 by 300 picture, and which of these
 * become undo steps. Crop and turns are committed at once, while an angle preview waits for a
 * push. Blur runs as a task, so the picture is also edited or switched while it is under way.
 */
#include "support/StartedTask.h"
#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelFrameTest : public testing::PhotoViewModelTestKit {
 protected:
  void SetUp() override { Open(Picture(folder_ / "a.png", 400, 300)); }

  static PhotoPixels Solid(int width, int height) {
    return PhotoPixels(std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255), width, height);
  }
};

TEST_F(PhotoViewModelFrameTest, ASquareAspectCropsTheCentreInOneStep) {
  photo_->SetAspect(CropAspect::Square);
  // The square takes the shorter side, 300, and is centred: (400 - 300) / 2 = 50. Going back to
  // Free keeps this crop and adds no step.
  EXPECT_EQ(photo_->Committed()->Frame.Crop, (PhotoRect{50, 0, 300, 300}));
  photo_->SetAspect(CropAspect::Free);
  EXPECT_EQ(photo_->Committed()->Frame.Crop, (PhotoRect{50, 0, 300, 300}));
  EXPECT_TRUE(photo_->Undo());
  EXPECT_FALSE(photo_->Undo());
}

TEST_F(PhotoViewModelFrameTest, FourTurnsComeBackInFourSteps) {
  const PhotoFrame start = photo_->Committed()->Frame;
  for (int i = 0; i < 4; ++i) photo_->RotateRight();
  EXPECT_EQ(photo_->Committed()->Frame, start);
  // The last turn restores the starting frame, yet all four steps must still be there.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(photo_->Undo()) << i;
  EXPECT_FALSE(photo_->Undo());
}

TEST_F(PhotoViewModelFrameTest, TheRulerStopsAtFortyFiveDegrees) {
  photo_->PreviewAngle(50);
  EXPECT_EQ(photo_->Angle(), 45);
  EXPECT_EQ(photo_->AngleText(), "45\u00B0");
  EXPECT_FALSE(photo_->CanUndo());
  photo_->Push(photo_->Current());
  EXPECT_TRUE(photo_->CanUndo());
  photo_->ResetAngle();
  EXPECT_EQ(photo_->AngleText(), "0\u00B0");
}

TEST_F(PhotoViewModelFrameTest, ABlurOverAPastedPictureBlursOnlyThatPicturePassingMarksBy) {
  // Nothing selected: the topmost picture under the rectangle's centre is the target.
  photo_->Push(photo_->Committed()->Paste(Solid(100, 100)));
  const PhotoLayer pasted = photo_->Committed()->Pasted->back();
  // A mark on top at the same spot is no target.
  photo_->Push(photo_->Committed()->AddMark(PhotoMark{}, Solid(20, 20), 200, 150));
  const PhotoPixels base = photo_->Committed()->Pixels;
  // The rectangle's centre is (170 + 30, 120 + 30) = (200, 150), where the mark lies. The mark is
  // passed over and the picture below it is blurred.
  EXPECT_TRUE(Run(photo_->BlurCoreAsync(PhotoRect{170, 120, 60, 60})));
  const PhotoStatePtr blurred = photo_->Committed();
  EXPECT_EQ(blurred->Pixels, base);
  EXPECT_NE(blurred->Find(pasted->Id)->Pixels, pasted->Pixels);
  EXPECT_EQ(blurred->Pasted->size(), 2u);
}

TEST_F(PhotoViewModelFrameTest, ABlurIsAppliedOverLaterEditsButNotAfterASwitch) {
  const PhotoPixels base = photo_->Committed()->Pixels;
  {
    const testing::StartedTask<bool> blurring(photo_->BlurCoreAsync(PhotoRect{10, 10, 50, 50}));
    // The paste lands while the blur is pending; the final state must hold both the changed base
    // pixels and the new layer.
    ASSERT_TRUE(photo_->AddPasted(photo_->SelectedItem()->Key, Solid(10, 10)));
    EXPECT_TRUE(blurring.Wait(*ui_));
    EXPECT_NE(photo_->Committed()->Pixels, base);
    EXPECT_EQ(photo_->Committed()->Pasted->size(), 1u);
  }

  Open(Picture(folder_ / "b.png", 40, 30));
  const testing::StartedTask<bool> blurring(photo_->BlurCoreAsync(PhotoRect{0, 0, 20, 20}));
  // Switching before the result arrives makes the blur return false. b.png is shown again below to
  // check that it gained no step.
  photo_->SetSelectedItem(photo_->Strip()->Items().back());
  EXPECT_FALSE(blurring.Wait(*ui_));
  EXPECT_EQ(photo_->Status(), "Blur finished after the picture changed, so it was not applied.");
  EXPECT_EQ(photo_->SelectedItem()->Name, "a.png");
  photo_->SetSelectedItem(photo_->Strip()->Items().front());
  Settle();
  EXPECT_EQ(photo_->SelectedItem()->Name, "b.png");
  EXPECT_FALSE(photo_->CanUndo());
}

}  // namespace
}  // namespace pelmorant
