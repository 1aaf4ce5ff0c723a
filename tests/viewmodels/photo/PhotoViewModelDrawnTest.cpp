/*
 * Exercises drawing shapes, strokes and arrows on a 400 by 300 picture, then selecting, restyling
 * and erasing them. Drag sets the tool before placing the shape, since the tool decides what the
 * points become and whether the mark stays selected. Several later calls rely on the selection
 * that an earlier drag left behind.
 */
#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelDrawnTest : public testing::PhotoMarksTestKit {
 protected:
  void SetUp() override { OpenPicture(400, 300); }

  bool Drag(PhotoTool tool, std::vector<PhotoPoint> points, bool shift = false) {
    photo_->SetTool(tool);
    return photo_->PlaceShape(points, shift);
  }
};

TEST_F(PhotoViewModelDrawnTest, ThicknessesAreAutomaticUntilSetAndClamped) {
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_EQ(photo_->ShapeThickness(), 3);
  photo_->SetTool(PhotoTool::Highlighter);
  EXPECT_EQ(photo_->ShapeThickness(), 12);
  EXPECT_EQ(photo_->ShapeInk().Hex(), "#FFD60A");
  // Set values are held between 1 and 100, so 0.5 becomes 1 and 250 becomes 100. They belong to
  // the highlighter: with no tool the thickness reads 4.
  photo_->SetShapeThickness(0.5);
  EXPECT_EQ(photo_->ShapeThickness(), 1);
  photo_->SetShapeThickness(250);
  EXPECT_EQ(photo_->ShapeThickness(), 100);
  photo_->SetTool(PhotoTool::None);
  EXPECT_EQ(photo_->ShapeThickness(), 4);
  EXPECT_FALSE(photo_->ShowsShapeOptions());
}

TEST_F(PhotoViewModelDrawnTest, BoxesAndArrowsStaySelectedStrokesDoNot) {
  ASSERT_TRUE(Drag(PhotoTool::Ellipse, {{50, 50}, {120, 100}}));
  EXPECT_TRUE(photo_->HasSelectedPastedImage());
  EXPECT_EQ(photo_->ShapeKind(), PhotoMarkKind::Ellipse);
  ASSERT_TRUE(Drag(PhotoTool::Pen, {{200, 50}, {220, 60}, {240, 90}}));
  EXPECT_FALSE(photo_->HasSelection());
  EXPECT_EQ(TopMark().Points->size(), 3u);

  // A Shift-dragged stroke is straight.
  ASSERT_TRUE(Drag(PhotoTool::Pen, {{200, 150}, {220, 170}, {260, 160}}, true));
  // The middle point is dropped. Points are stored relative to the mark and not to the canvas, so
  // an end at x = 260 with the start at 200 reads 60.
  EXPECT_EQ(TopMark().Points->size(), 2u);
  EXPECT_EQ(TopMark().Points->back().X, 60);
  // A Shift-dragged rectangle is square.
  ASSERT_TRUE(Drag(PhotoTool::Rectangle, {{20, 200}, {60, 220}}, true));
  EXPECT_EQ(TopMark().Points->back().X, TopMark().Points->back().Y);
}

TEST_F(PhotoViewModelDrawnTest, AClickMakesNoMarkAndOnlyTheShapeToolsDeselect) {
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{50, 50}, {150, 50}}));
  const std::size_t layers = Layers();
  photo_->SetTool(PhotoTool::Pen);
  photo_->SelectMarkAt(100, 50);
  ASSERT_TRUE(photo_->HasSelection());
  // A drag of 2 by 1 pixels counts as a click. With the pen the arrow stays selected; with the
  // rectangle tool the same click clears the selection.
  EXPECT_FALSE(photo_->PlaceShape({{300, 200}, {302, 201}}, false));
  EXPECT_TRUE(photo_->HasSelection());
  photo_->SetTool(PhotoTool::Rectangle);
  photo_->SelectMarkAt(100, 50);
  EXPECT_FALSE(photo_->PlaceShape({{300, 200}, {302, 201}}, false));
  EXPECT_FALSE(photo_->HasSelection());
  EXPECT_EQ(Layers(), layers);
}

TEST_F(PhotoViewModelDrawnTest, APressWithTheArrowToolMovesSelectsOrDraws) {
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{50, 50}, {150, 50}}));
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{50, 200}, {150, 200}}));
  // The second arrow is still selected from being drawn. A press on it returns 2 or 1, depending
  // on the last argument; selecting the other arrow returns 1. Bare canvas gives 0, and so does an
  // arrow pressed with the pen.
  EXPECT_EQ(photo_->PressWithDrawnMarkTool(100, 200, true), 2);
  EXPECT_EQ(photo_->PressWithDrawnMarkTool(100, 200, false), 1);
  const Guid second = photo_->SelectedPastedImage()->Id;
  EXPECT_EQ(photo_->PressWithDrawnMarkTool(100, 50, false), 1);
  EXPECT_NE(photo_->SelectedPastedImage()->Id, second);
  EXPECT_EQ(photo_->PressWithDrawnMarkTool(300, 120, false), 0);
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_EQ(photo_->PressWithDrawnMarkTool(100, 50, false), 0);
}

TEST_F(PhotoViewModelDrawnTest, OptionsThatDoNotFitTheShapeChangeNothing) {
  ASSERT_TRUE(Drag(PhotoTool::Rectangle, {{50, 50}, {150, 120}}));
  const PhotoMark rectangle = TopMark();
  photo_->SetArrowStyle(ArrowStyle::Curved);
  EXPECT_EQ(TopMark(), rectangle);
  photo_->SetTool(PhotoTool::Arrow);
  EXPECT_EQ(photo_->ArrowStyle(), ArrowStyle::Straight);
  photo_->SetTool(PhotoTool::Pen);
  photo_->SetShapeFill(PhotoColor{1, 2, 3});
  photo_->SetTool(PhotoTool::Rectangle);
  EXPECT_EQ(photo_->ShapeFill(), std::nullopt);

  // Restyling a selected arrow also sets the default for new arrows.
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{50, 200}, {150, 200}}));
  photo_->SetArrowStyle(ArrowStyle::Tapered);
  photo_->SetShapeInk({0x2E, 0xA0, 0x43});
  EXPECT_EQ(photo_->Current()->Pasted->back()->Mark->ArrowStyle, ArrowStyle::Tapered);
  photo_->ClearPastedSelection();
  EXPECT_EQ(photo_->ArrowStyle(), ArrowStyle::Tapered);
  EXPECT_EQ(photo_->ShapeInk().Hex(), "#2EA043");
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{50, 250}, {150, 250}}));
  EXPECT_EQ(TopMark().ArrowStyle, ArrowStyle::Tapered);
  EXPECT_EQ(TopMark().Ink.Hex(), "#2EA043");
}

TEST_F(PhotoViewModelDrawnTest, AnEraserDragOverThreeMarksIsOneUndo) {
  for (const double y : {50.0, 150.0, 250.0}) ASSERT_TRUE(Drag(PhotoTool::Pen, {{100, y}, {300, y}}));
  ASSERT_TRUE(Drag(PhotoTool::Arrow, {{350, 20}, {350, 280}}));
  const int steps = Steps();
  photo_->SetTool(PhotoTool::Eraser);
  // The first call is the press, a segment of no length. The next two run down x = 200 across the
  // strokes at y = 50, 150 and 250 and miss the arrow at x = 350, so one layer is left.
  photo_->EraseAlong(200, 10, 200, 10);
  photo_->EraseAlong(200, 10, 200, 150);
  photo_->EraseAlong(200, 150, 200, 290);
  EXPECT_EQ(Layers(), 1u);
  // Pushing the current state closes the drag: the erasures become one step, and one Undo goes
  // from one layer back to four.
  photo_->Push(photo_->Current());
  EXPECT_EQ(Steps(), steps + 1);
  photo_->Undo();
  EXPECT_EQ(Layers(), 4u);
}

}  // namespace
}  // namespace pelmorant
