#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/photo/BlankPictures.h"
#include "model/photo/PhotoState.h"
#include "model/photo/PhotoStateEdits.h"

namespace pelmorant {
namespace {

using testing::Blank;
using testing::WithFrame;

PhotoMark Number(std::int32_t n) {
  PhotoMark mark;
  mark.Kind = PhotoMarkKind::Number;
  mark.Number = n;
  mark.FontSize = 20;
  return mark;
}

// Where the layer's anchor lies on the canvas.
PhotoPoint AnchorOnCanvas(const PhotoState& state, const PastedImage& layer) {
  const PhotoPoint source = layer.FromLocal(layer.MarkAnchor->X, layer.MarkAnchor->Y);
  return state.Frame.ToCanvas(source.X, source.Y);
}

TEST(PhotoStateMarksTest, AddMarkPinsTheAnchorToThePointWithEdgesOnWholeUnits) {
  const PhotoStatePtr start = PhotoState::Start(Blank(1000, 800));
  const PhotoMark mark = Number(1);
  const PhotoPixels drawing = Blank(64, 64);
  const PhotoStatePtr marked = start->AddMark(mark, drawing, 300.5, 400, PhotoPoint{10, 20});
  const PastedImage& layer = *marked->Pasted->back();
  // The left edge 290.5 rounds to even 290, so the anchor lands at 300.
  EXPECT_EQ(*marked->PoseOf(layer.Id), (PastedPose{322, 412, 64, 64, 0, false}));
  EXPECT_EQ(layer.MarkPoint, (PhotoPoint{300.5, 400}));
  EXPECT_EQ(layer.MarkAnchor, (PhotoPoint{10, 20}));
  EXPECT_EQ(layer.Mark, mark);
  EXPECT_EQ(layer.Pixels, drawing);
  EXPECT_EQ(AnchorOnCanvas(*marked, layer), (PhotoPoint{300, 400}));

  const PhotoStatePtr centred = start->AddMark(mark, Blank(33, 21), 100, 50);
  const PastedImage& odd = *centred->Pasted->back();
  EXPECT_EQ(odd.MarkAnchor, (PhotoPoint{16.5, 10.5}));
  EXPECT_EQ(*centred->PoseOf(odd.Id), (PastedPose{100.5, 50.5, 33, 21, 0, false}));  // left 83.5 to 84, top 39.5 to 40
}

TEST(PhotoStateMarksTest, MarksStandUprightOnTurnedStraightenedMirroredCanvases) {
  const PhotoStatePtr start = PhotoState::Start(Blank(400, 300));
  for (const PhotoFrame& frame :
       {start->Frame.RotateRight(), start->Frame.FlipHorizontal().WithAngle(-17, CropAspect::Free),
        start->Frame.FlipVertical().RotateLeft().WithAngle(33, CropAspect::Square)}) {
    SCOPED_TRACE(frame.ToString());
    const PhotoStatePtr marked = WithFrame(start, frame)->AddMark(Number(1), Blank(20, 10), 150, 120);
    const PastedImage& layer = *marked->Pasted->back();
    const PastedPose pose = *marked->PoseOf(layer.Id);
    EXPECT_EQ(pose.Angle, 0);
    EXPECT_FALSE(pose.Mirrored);
    EXPECT_NEAR(pose.X, 150, 1e-9);
    EXPECT_NEAR(pose.Y, 120, 1e-9);
    const PhotoPoint point = frame.ToSource(150, 120);
    EXPECT_EQ(layer.MarkPoint, point);
  }
}

TEST(PhotoStateMarksTest, WithMarkRedrawsInPlaceKeepingTheIdAndTheOrder) {
  const PhotoStatePtr start = PhotoState::Start(Blank(400, 300));
  const PhotoStatePtr marked = start->AddMark(Number(1), Blank(20, 20), 100, 100)->Paste(Blank(10, 10));
  const Guid id = marked->Pasted->front()->Id;
  const PhotoPixels bigger = Blank(40, 30);
  const PhotoStatePtr redrawn = marked->WithMark(id, Number(7), bigger, PhotoPoint{5, 5});
  const PastedImage& layer = *redrawn->Pasted->front();
  EXPECT_EQ(layer.Id, id);
  EXPECT_EQ(layer.Mark, Number(7));
  EXPECT_EQ(layer.Pixels, bigger);
  EXPECT_EQ(layer.MarkAnchor, (PhotoPoint{5, 5}));
  EXPECT_EQ(layer.MarkPoint, (PhotoPoint{100, 100}));
  EXPECT_EQ(*redrawn->PoseOf(id), (PastedPose{115, 110, 40, 30, 0, false}));
  EXPECT_EQ(redrawn->Pasted->back(), marked->Pasted->back());

  // At a given scale the drawing is shown at that scale.
  const PhotoStatePtr scaled = marked->WithMark(id, Number(7), bigger, std::nullopt, 0.5);
  const PastedPose half = *scaled->PoseOf(id);
  EXPECT_EQ(half.Width, 20);
  EXPECT_EQ(half.Height, 15);
  EXPECT_EQ(half.X, 100);
  EXPECT_EQ(half.Y, 100);
}

TEST(PhotoStateMarksTest, RepeatedRedrawsStayPinnedToTheFirstMarkPoint) {
  // Straightened, turned and mirrored, so every conversion rounds; the anchor is off centre.
  const PhotoStatePtr start =
      WithFrame(PhotoState::Start(Blank(640, 480)),
                PhotoFrame::Start(640, 480).FlipHorizontal().RotateRight().WithAngle(7, CropAspect::Free));
  const PhotoPoint anchor{5.25, 3.75};
  const PhotoStatePtr marked = start->AddMark(Number(1), Blank(33, 21), 100.3, 50.7, anchor);
  const Guid id = marked->Pasted->back()->Id;
  const PhotoPoint first = *marked->Pasted->back()->MarkPoint;
  const PastedPose firstPose = *marked->PoseOf(id);
  PhotoStatePtr state = marked;
  for (int redraw = 1; redraw <= 100; ++redraw) {
    SCOPED_TRACE(redraw);
    state = state->WithMark(id, Number(1), Blank(33, 21), anchor);
    const PastedImage& layer = *state->Find(id);
    ASSERT_EQ(layer.MarkPoint, first);
    const PastedPose pose = *state->PoseOf(id);
    ASSERT_NEAR(pose.X, firstPose.X, 1e-9);
    ASSERT_NEAR(pose.Y, firstPose.Y, 1e-9);
  }

  // Drawings of changing size (as text is typed) stay within half a unit of the point, never drifting.
  const PhotoPoint onCanvas = start->Frame.ToCanvas(first.X, first.Y);
  for (int redraw = 1; redraw <= 100; ++redraw) {
    SCOPED_TRACE(redraw);
    const PhotoPixels drawing = redraw % 2 == 0 ? Blank(33, 21) : Blank(34, 22);
    state = state->WithMark(id, Number(1), drawing);
    const PastedImage& layer = *state->Find(id);
    ASSERT_EQ(layer.MarkPoint, first);
    const PhotoPoint at = AnchorOnCanvas(*state, layer);
    ASSERT_LE(std::abs(at.X - onCanvas.X), 0.5 + 1e-9);
    ASSERT_LE(std::abs(at.Y - onCanvas.Y), 0.5 + 1e-9);
  }
}

TEST(PhotoStateMarksTest, MarksDrawnAtRedrawsTextMarksSharperAtTheSameCanvasSize) {
  const PhotoStatePtr start = PhotoState::Start(Blank(400, 300));
  const PhotoMark text = PhotoMark::TextMark("Hello", 20, "Segoe UI", {}, {}, false);
  const PhotoStatePtr marked =
      start->AddMark(text, Blank(100, 40), 60.25, 30.5)
          ->AddMark(PhotoMark::Drawn(PhotoMarkKind::Pen, std::vector<PhotoPoint>{{0, 0}}, {}, 2), Blank(10, 10), 5, 5)
          ->AddMark(Number(3), Blank(24, 24), 200, 200);
  const Guid textId = (*marked->Pasted)[0]->Id, penId = (*marked->Pasted)[1]->Id, numberId = (*marked->Pasted)[2]->Id;
  // The number badge is stretched unevenly: it is left as it is.
  const PhotoStatePtr stretched = marked->Change(numberId, [](PastedImage layer) {
    layer.Placement.Width = 30;
    return layer;
  });
  std::vector<double> scales;
  const MarkDrawer draw = [&](const PhotoMark& mark, double scale) -> std::optional<MarkDrawing> {
    scales.push_back(scale);
    EXPECT_EQ(mark, text);
    return MarkDrawing{Blank(200, 80), 100, 40};
  };
  const PhotoStatePtr sharp = stretched->MarksDrawnAt(2, draw);
  EXPECT_EQ(scales, std::vector<double>{2});
  const PastedPose pose = *sharp->PoseOf(textId);
  EXPECT_EQ(pose.Width, 100);
  EXPECT_EQ(pose.Height, 40);
  // Left and top on whole pixels of the twice enlarged view.
  EXPECT_EQ(std::fmod((pose.X - 50) * 2, 1.0), 0);
  EXPECT_EQ(std::fmod((pose.Y - 20) * 2, 1.0), 0);
  EXPECT_LE(std::abs(pose.X - stretched->PoseOf(textId)->X), 0.25);
  EXPECT_LE(std::abs(pose.Y - stretched->PoseOf(textId)->Y), 0.25);
  EXPECT_EQ(sharp->Find(textId)->Pixels.Width(), 200);
  EXPECT_EQ(sharp->Find(penId), stretched->Find(penId));
  EXPECT_EQ(sharp->Find(numberId), stretched->Find(numberId));

  // A renderer that draws nothing leaves the state as it was.
  const MarkDrawer none = [](const PhotoMark&, double) -> std::optional<MarkDrawing> { return std::nullopt; };
  EXPECT_EQ(stretched->MarksDrawnAt(3, none), stretched);
}

}  // namespace
}  // namespace pelmorant
