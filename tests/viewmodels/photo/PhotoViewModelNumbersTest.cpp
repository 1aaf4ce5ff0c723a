/*
 * Exercises numbered badges, callouts and text marks: sizes, colours, typing, wheel steps,
 * resizing and redrawing for zoom. Typing and restyling stay pending in the current state until
 * CommitCalloutText or a change of selection commits them, so the tests count steps and compare
 * the current state with the committed one. An option can reach the selected mark or the default
 * for later marks, and several tests check which of the two changed.
 */
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelNumbersTest : public testing::PhotoMarksTestKit {
 protected:
  void SetUp() override { OpenPicture(400, 300); }

  // Places a callout with its tail 60 px left of the bubble at (x, y) and keeps it selected.
  void Callout(double x, double y) {
    photo_->SetTool(PhotoTool::Callout);
    // A failed ASSERT leaves this helper and not the calling test, which goes on without the
    // callout.
    ASSERT_TRUE(photo_->PlaceCallout(x - 60, y, x, y));
  }
};

TEST(PhotoMarkSizesTest, AutomaticSizesFollowTheShorterSide) {
  struct Case {
    int Width, Height;
    double Number, Callout, Text, Line, Highlighter;
  };
  // Shorter sides of 300 and 200 give the same values, so these act as lower limits. From 800 to
  // 2000, 2.5 times as much, callouts, text and highlighter go from 24 to 60 and lines from 4 to
  // 10.
  const Case cases[] = {{1000, 800, 18, 24, 24, 4, 24},
                        {400, 300, 14, 16, 16, 3, 12},
                        {300, 200, 14, 16, 16, 3, 12},
                        {3000, 2000, 44, 60, 60, 10, 60},
                        {200, 200, 14, 16, 16, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const PhotoStatePtr state = PhotoState::Start(
        PhotoPixels(PhotoPixels::Bytes(std::size_t(c.Width) * std::size_t(c.Height) * 4, 255), c.Width, c.Height));
    EXPECT_EQ(PhotoViewModel::AutoNumberSize(*state), c.Number);
    EXPECT_EQ(PhotoViewModel::AutoCalloutSize(*state), c.Callout);
    EXPECT_EQ(PhotoViewModel::AutoTextSize(c.Width, c.Height), c.Text);
    EXPECT_EQ(PhotoViewModel::AutoThickness(PhotoMarkKind::Arrow, c.Width, c.Height), c.Line);
    EXPECT_EQ(PhotoViewModel::AutoThickness(PhotoMarkKind::Pen, c.Width, c.Height), c.Line);
    EXPECT_EQ(PhotoViewModel::AutoThickness(PhotoMarkKind::Highlighter, c.Width, c.Height), c.Highlighter);
  }
}

TEST_F(PhotoViewModelNumbersTest, NumbersCountUpAndUndoGivesTheNumberBack) {
  photo_->SetTool(PhotoTool::Number);
  EXPECT_EQ(photo_->NextNumberText(), "Next: 1");
  ASSERT_TRUE(photo_->PlaceNumberAt(100, 100));
  EXPECT_EQ(TopMark().Number, 1);
  EXPECT_EQ(TopMark().FontSize, 14);
  EXPECT_EQ(TopMark().Ink.Hex(), "#FFFFFF");
  // The badge's centre sits on the press.
  EXPECT_NEAR(CentreOf(Top()).X, 100, 1);
  EXPECT_NEAR(CentreOf(Top()).Y, 100, 1);
  ASSERT_TRUE(photo_->PlaceNumberAt(250, 150));
  EXPECT_EQ(photo_->NextNumberText(), "Next: 3");
  // A press on a mark selects it and places nothing.
  EXPECT_FALSE(photo_->PlaceNumberAt(100, 100));
  EXPECT_EQ(Layers(), 2u);
  EXPECT_EQ(photo_->SelectedPastedImage()->Mark->Number, 1);
  // Selecting the first badge was no step, so Undo takes back the second one and its number is
  // free again.
  photo_->Undo();
  EXPECT_EQ(photo_->NextNumberText(), "Next: 2");
  ASSERT_TRUE(photo_->PlaceNumberAt(250, 150));
  EXPECT_EQ(TopMark().Number, 2);
}

TEST_F(PhotoViewModelNumbersTest, SizesAreClampedAndASetSizeServesEveryPicture) {
  photo_->SetNumberSize(500);
  EXPECT_EQ(photo_->NumberSize(), 400);
  photo_->SetCalloutSize(2);
  EXPECT_EQ(photo_->CalloutSize(), 8);
  Open(Picture(folder_ / "other.png", 1000, 800));
  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(500, 400));
  // A 1000 by 800 picture would get 18 automatically; the size set while another picture was shown
  // wins.
  EXPECT_EQ(TopMark().FontSize, 400);
}

TEST_F(PhotoViewModelNumbersTest, ANumberOptionWithACalloutSelectedOnlyChangesTheDefault) {
  Callout(200, 150);
  const PhotoMark callout = TopMark();
  const int steps = Steps();
  // The selected mark is a callout, so this must neither restyle it nor leave a pending state. The
  // colour still serves the next badge.
  photo_->SetNumberFill({0xFF, 0xD6, 0x0A});
  EXPECT_EQ(TopMark(), callout);
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(photo_->Current(), photo_->Committed());
  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(50, 50));
  EXPECT_EQ(TopMark().Fill.Hex(), "#FFD60A");
  // A light fill takes dark digits.
  EXPECT_EQ(TopMark().Ink.Hex(), "#1A1A1A");
}

TEST_F(PhotoViewModelNumbersTest, TypingBackToTheCommittedTextLeavesNoStep) {
  Callout(200, 150);
  EXPECT_EQ(photo_->MarkText(), "Text");
  const int steps = Steps();
  photo_->PreviewCalloutText("Tex");
  EXPECT_EQ(photo_->Current()->Pasted->back()->Mark->Text, "Tex");
  // The text equals the committed one again, so the preview is dropped and the commit below finds
  // nothing to add.
  photo_->PreviewCalloutText("Text");
  EXPECT_EQ(photo_->Current(), photo_->Committed());
  photo_->CommitCalloutText();
  EXPECT_EQ(Steps(), steps);

  // Typed line endings become the marks' line break; typing is one step.
  photo_->PreviewCalloutText("one\r\ntwo\nthree");
  photo_->PreviewCalloutText("one\r\ntwo\nthree!");
  photo_->CommitCalloutText();
  EXPECT_EQ(TopMark().Text, "one\rtwo\rthree!");
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(PhotoViewModelNumbersTest, RestylesOfOneMarkAreOneStepUntilAnotherIsSelected) {
  Callout(100, 100);
  Callout(300, 200);
  const int steps = Steps();
  // Each call replaces the pending restyle, so one commit makes one step with the last level: 30
  // is 1E in hex.
  for (const std::uint8_t level : {10, 20, 30}) photo_->SetCalloutFill({level, level, level});
  EXPECT_TRUE(photo_->CanUndo());
  photo_->CommitCalloutText();
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(TopMark().Fill.Hex(), "#1E1E1E");

  photo_->SetCalloutFill({40, 40, 40});
  // Selecting the other callout commits the pending 40. With the 50 committed below and the step
  // from before, that makes three.
  ASSERT_TRUE(photo_->SelectMarkAt(100, 100));
  photo_->SetCalloutFill({50, 50, 50});
  photo_->CommitCalloutText();
  EXPECT_EQ(Steps(), steps + 3);
  // Setting the committed value again drops the pending restyle.
  photo_->SetCalloutFill({60, 60, 60});
  photo_->SetCalloutFill({50, 50, 50});
  EXPECT_EQ(photo_->Current(), photo_->Committed());
}

TEST_F(PhotoViewModelNumbersTest, ACalloutTooFarFromItsTailIsNotAddedAndSaysWhy) {
  photo_->SetTool(PhotoTool::Callout);
  int placed = 0;
  photo_->CalloutPlaced.Subscribe([&] { ++placed; });
  // The tail would lie 20200 pixels from the bubble. The drawing fails, so no layer is added and
  // CalloutPlaced is not raised; the failure goes to both the errors and the log.
  EXPECT_FALSE(photo_->PlaceCallout(-20000, 100, 200, 100));
  EXPECT_EQ(Layers(), 0u);
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(errors_, std::vector<std::string>{"Could not draw the callout: The mark is too large to draw: make it "
                                              "smaller (a callout: move its tail nearer)."});
  ASSERT_FALSE(logs_.empty());
  // Searching backwards from position 0 can match only a prefix, so the reason after the colon is
  // left open.
  EXPECT_EQ(logs_.back().rfind("Photo: drawing a Callout mark failed: ", 0), 0u) << logs_.back();
  EXPECT_TRUE(photo_->PlaceCallout(140, 100, 200, 100));
  EXPECT_EQ(placed, 1);
  // Tail positions are relative to the bubble: 140 - 200 = -60.
  EXPECT_EQ(TopMark().TailX, -60);
}

TEST_F(PhotoViewModelNumbersTest, TheWheelStepsSizesAndThicknessesByAnEighth) {
  Callout(200, 150);
  photo_->SetCalloutSize(24);
  photo_->CommitCalloutText();
  // An eighth of 24 is 3, giving 27; two steps of 3 back give 21.
  EXPECT_TRUE(photo_->StepMarkSize(1));
  EXPECT_EQ(photo_->Current()->Pasted->back()->Mark->FontSize, 27);
  EXPECT_EQ(photo_->CalloutSize(), 27);
  EXPECT_TRUE(photo_->StepMarkSize(-2));
  EXPECT_EQ(photo_->CalloutSize(), 21);
  photo_->CommitCalloutText();

  photo_->SetTool(PhotoTool::Arrow);
  photo_->SetShapeThickness(1);
  ASSERT_TRUE(photo_->PlaceShape({{20, 250}, {120, 250}}, false));
  // An eighth of 1 is less than a pixel, yet the step is a whole 1. It changes the selected arrow;
  // the default of 1 shows again once the selection is cleared.
  EXPECT_TRUE(photo_->StepMarkSize(1));
  EXPECT_EQ(photo_->ShapeThickness(), 2);
  EXPECT_FALSE(photo_->StepMarkSize(0));
  // The defaults stay.
  photo_->ClearPastedSelection();
  EXPECT_EQ(photo_->ShapeThickness(), 1);
}

TEST_F(PhotoViewModelNumbersTest, AResizedTextKeepsItsTopLeftAndIsDrawnAtANewSize) {
  photo_->SetTool(PhotoTool::Text);
  photo_->SetTextSize(20);
  ASSERT_TRUE(photo_->PlaceTextAt(100, 80));
  const PhotoLayer layer = Top();
  const PastedPose before = *photo_->Current()->PoseOf(layer->Id);
  // The bottom-right corner dragged out to twice the size.
  PastedPose after = before;
  // A pose holds its centre, so doubling the size with the top left corner fixed moves the centre
  // by half the old size. At width 40 the left edge is X - 20 before and X + 20 - 40 after.
  after.Width *= 2;
  after.Height *= 2;
  after.X += before.Width / 2;
  after.Y += before.Height / 2;
  const PhotoStatePtr resized = photo_->Resized(photo_->Committed(), layer->Id, before, after);
  const PastedPose pose = *resized->PoseOf(layer->Id);
  const PhotoLayer redrawn = resized->Find(layer->Id);
  EXPECT_EQ(redrawn->Mark->FontSize, 40);
  // The new pose takes its width from the redrawn bitmap, and the corner is held to within one
  // pixel.
  EXPECT_EQ(pose.Width, redrawn->Pixels.Width());
  EXPECT_NEAR(pose.X - pose.Width / 2, before.X - before.Width / 2, 1);
  EXPECT_NEAR(pose.Y - pose.Height / 2, before.Y - before.Height / 2, 1);
  // Unchanged in size, nothing is drawn again.
  EXPECT_EQ(photo_->Resized(photo_->Committed(), layer->Id, before, before), photo_->Committed());
}

TEST_F(PhotoViewModelNumbersTest, SharpDrawingsAreMadeOncePerZoom) {
  photo_->SetTool(PhotoTool::Number);
  ASSERT_TRUE(photo_->PlaceNumberAt(100, 100));
  ASSERT_TRUE(photo_->PlaceNumberAt(200, 100));
  const int before = painter_->renders;
  const PhotoStatePtr sharp = photo_->SharpAt(photo_->Current(), 2);
  EXPECT_NE(sharp, photo_->Current());
  EXPECT_NEAR(sharp->Pasted->back()->Pixels.Width(), 2 * Top()->Pixels.Width(), 2);
  // Two marks cost two renders at a new zoom; asking again for zoom 2 costs none.
  photo_->SharpAt(photo_->Current(), 2);
  EXPECT_EQ(painter_->renders, before + 2);
  photo_->SharpAt(photo_->Current(), 3);
  EXPECT_EQ(painter_->renders, before + 4);
  EXPECT_EQ(photo_->SharpAt(photo_->Current(), 1), photo_->Current());
  // At zoom 1 the state came back as it was. The drawings for 3 were not kept past that call, so
  // they cost two more renders.
  photo_->SharpAt(photo_->Current(), 3);
  EXPECT_EQ(painter_->renders, before + 6);
}

}  // namespace
}  // namespace pelmorant
