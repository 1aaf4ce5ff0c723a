/*
 * Exercises the undo history: which edits become steps, how pending previews are folded in, and
 * what can be taken back without leaving a redo. Slider and ruler previews live in the current
 * state and reach the committed one through a commit, a push or, for a slider, the next edit. The
 * quit question is checked here too, since undoing an edit takes a picture off its list.
 */
#include <algorithm>

#include "viewmodels/photo/PhotoViewModelTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelHistoryTest : public testing::PhotoViewModelTestKit {
 protected:
  void SetUp() override { Open(Picture(folder_ / "a.png")); }

  // How many steps Undo takes back to the first state (redoing them all again).
  int Steps() {
    int steps = 0;
    while (photo_->Undo()) ++steps;
    for (int i = 0; i < steps; ++i) photo_->Redo();
    return steps;
  }

  static PhotoAdjustments Brightness(std::int32_t value) { return PhotoAdjustments{.Brightness = value}; }
};

TEST_F(PhotoViewModelHistoryTest, EditScriptsMakeTheStepsTheUserSees) {
  struct Case {
    const char* Name;
    std::function<void(PhotoViewModel&)> Script;
    int Steps;
  };
  const Case cases[] = {
      {"a slider, then a turn",
       [](PhotoViewModel& photo) {
         // The turn commits the pending slider before adding its own step, which makes two.
         photo.PreviewAdjustments(Brightness(20));
         photo.RotateRight();
       },
       2},
      {"a slider there and back",
       [](PhotoViewModel& photo) {
         photo.PreviewAdjustments(Brightness(20));
         // Back at the committed brightness of 0, there is nothing left to commit.
         photo.PreviewAdjustments(Brightness(0));
       },
       0},
      {"a slider released",
       [](PhotoViewModel& photo) {
         photo.PreviewAdjustments(Brightness(20));
         photo.PreviewAdjustments(Brightness(30));
         photo.CommitAdjustments();
       },
       1},
      {"a ruler moved and released",
       [](PhotoViewModel& photo) {
         photo.PreviewAngle(10);
         photo.PreviewAngle(50);
         photo.Push(photo.Current());
       },
       1},
      {"a ruler moved and cancelled",
       [](PhotoViewModel& photo) {
         photo.PreviewAngle(10);
         photo.CancelDrag();
       },
       0},
      {"four quarter turns",
       [](PhotoViewModel& photo) {
         for (int i = 0; i < 4; ++i) photo.RotateRight();
       },
       4},
  };
  for (const Case& c : cases) {
    // A newly opened picture starts with an empty history, so the steps of one script are not
    // counted for the next.
    Open(Picture(folder_ / (std::string(c.Name) + ".png")));
    c.Script(*photo_);
    EXPECT_EQ(Steps(), c.Steps) << c.Name;
    EXPECT_EQ(photo_->Current(), photo_->Committed()) << c.Name;
  }
}

TEST_F(PhotoViewModelHistoryTest, APendingSliderCanBeUndoneInOneStep) {
  photo_->PreviewAdjustments(Brightness(20));
  // A pending slider can already be undone, without a commit first.
  EXPECT_TRUE(photo_->CanUndo());
  EXPECT_EQ(photo_->Adjustments(), Brightness(20));
  EXPECT_TRUE(photo_->Undo());
  EXPECT_EQ(photo_->Adjustments(), Brightness(0));
  EXPECT_FALSE(photo_->CanUndo());
}

TEST_F(PhotoViewModelHistoryTest, PushingAnEqualStateAnnouncesButAddsNothing) {
  notices_.clear();
  photo_->Push(photo_->Committed());
  EXPECT_EQ(std::count(notices_.begin(), notices_.end(), "Current"), 1);
  EXPECT_FALSE(photo_->CanUndo());
}

TEST_F(PhotoViewModelHistoryTest, RetractPlacementTakesBackOnlyTheLastPush) {
  photo_->RotateRight();
  const PhotoStatePtr turned = photo_->Committed();
  photo_->FlipHorizontal();
  // The flip came after this state, so retracting the turn is refused. Retracting the flip works
  // and, unlike Undo, leaves nothing to redo.
  EXPECT_FALSE(photo_->RetractPlacement(turned));
  const PhotoStatePtr flipped = photo_->Committed();
  EXPECT_TRUE(photo_->RetractPlacement(flipped));
  EXPECT_EQ(photo_->Committed(), turned);
  EXPECT_FALSE(photo_->CanRedo());

  photo_->FlipVertical();
  const PhotoStatePtr last = photo_->Committed();
  photo_->Undo();
  photo_->Redo();
  // Undo and Redo bring the same state back, but it no longer counts as the last push.
  EXPECT_FALSE(photo_->RetractPlacement(last));
}

TEST_F(PhotoViewModelHistoryTest, TheQuitQuestionNamesTheUnsavedPictures) {
  EXPECT_FALSE(photo_->HasUnsavedPictures());
  photo_->RotateRight();
  EXPECT_EQ(photo_->UnsavedPicturesPrompt(), "a.png has unsaved edits in Photo (a.png). Quit and lose them?");
  Open(Picture(folder_ / "b.png"));
  photo_->RotateRight();
  EXPECT_EQ(photo_->UnsavedPicturesPrompt(),
            "2 pictures have unsaved edits in Photo (a.png, b.png). Quit and lose them?");
  // b.png is back at its opened state, so it leaves the list and the wording returns to the
  // singular.
  photo_->Undo();
  EXPECT_EQ(photo_->UnsavedPicturesPrompt(), "a.png has unsaved edits in Photo (a.png). Quit and lose them?");
}

}  // namespace
}  // namespace pelmorant
