#include "model/photo/PhotoState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/photo/BlankPictures.h"
#include "model/photo/PhotoStateEdits.h"
#include "platform/core/SecureRandom.h"
#include "support/ArgumentErrors.h"

namespace pelmorant {
namespace {

using testing::Blank;
using testing::WithFrame;

std::vector<Guid> Ids(const PhotoStatePtr& state) {
  std::vector<Guid> ids;
  for (const PhotoLayer& layer : *state->Pasted) ids.push_back(layer->Id);
  return ids;
}

PhotoStatePtr WithCrop(const PhotoStatePtr& state, PhotoRect crop) {
  auto cropped = std::make_shared<PhotoState>(*state);
  cropped->Frame.Crop = crop;
  return cropped;
}

void ExpectPoseNear(const PastedPose& actual, const PastedPose& expected) {
  EXPECT_NEAR(actual.X, expected.X, 1e-9);
  EXPECT_NEAR(actual.Y, expected.Y, 1e-9);
  EXPECT_NEAR(actual.Width, expected.Width, 1e-9);
  EXPECT_NEAR(actual.Height, expected.Height, 1e-9);
  EXPECT_NEAR(actual.Angle, expected.Angle, 1e-9);
  EXPECT_EQ(actual.Mirrored, expected.Mirrored);
}

// A 400 x 300 picture with two pasted layers: a 50 x 40 one under a 30 x 20 one, both centred.
class PhotoStateTest : public ::testing::Test {
 protected:
  PhotoStatePtr start_ = PhotoState::Start(Blank(400, 300));
  PhotoStatePtr state_ = start_->Paste(Blank(50, 40))->Paste(Blank(30, 20));
  Guid bottom_ = state_->Pasted->front()->Id;
  Guid top_ = state_->Pasted->back()->Id;
  Guid absent_ = NewGuid();
};

TEST_F(PhotoStateTest, StartHoldsThePictureUnturnedWithoutLayersOrAdjustments) {
  const PhotoPixels picture = Blank(400, 300);
  const PhotoStatePtr state = PhotoState::Start(picture);
  EXPECT_EQ(state->Pixels, picture);
  EXPECT_EQ(state->Frame, PhotoFrame::Start(400, 300));
  EXPECT_TRUE(state->Pasted->empty());
  EXPECT_TRUE(state->Adjustments.IsNeutral());
  testing::ExpectArgumentError([&] { PhotoState(picture, state->Frame, nullptr, PhotoAdjustments{}); },
                               "A photo state needs a layer list.", "pasted");
}

TEST_F(PhotoStateTest, EditsThatChangeNothingReturnTheVerySameState) {
  const MarkDrawer neverCalled = [](const PhotoMark&, double) -> std::optional<MarkDrawing> {
    ADD_FAILURE() << "no mark to draw";
    return std::nullopt;
  };
  const std::vector<Guid> both = {bottom_, top_};
  const struct {
    std::string Name;
    std::function<PhotoStatePtr(const PhotoState&)> Edit;
  } cases[] = {
      {"BringToFront of the top layer", [&](const PhotoState& s) { return s.BringToFront(top_); }},
      {"BringToFront of an absent layer", [&](const PhotoState& s) { return s.BringToFront(absent_); }},
      {"SendToBack of the bottom layer", [&](const PhotoState& s) { return s.SendToBack(bottom_); }},
      {"SendToBack of an absent layer", [&](const PhotoState& s) { return s.SendToBack(absent_); }},
      {"WithMark of an absent layer",
       [&](const PhotoState& s) { return s.WithMark(absent_, PhotoMark{}, Blank(2, 2)); }},
      {"Moved by nothing", [&](const PhotoState& s) { return s.Moved(both, 0, 0); }},
      {"Moved by minus nothing", [&](const PhotoState& s) { return s.Moved(both, -0.0, 0); }},
      {"Moved without ids", [&](const PhotoState& s) { return s.Moved({}, 5, 5); }},
      {"Aligned with one id", [&](const PhotoState& s) { return s.Aligned(std::vector{top_}, PhotoAlign::Left); }},
      {"Aligned with absent ids",
       [&](const PhotoState& s) {
         return s.Aligned(std::vector{absent_, NewGuid()}, PhotoAlign::Left);
       }},
      {"Aligned to the centre they share", [&](const PhotoState& s) { return s.Aligned(both, PhotoAlign::Centre); }},
      {"Aligned to the middle they share", [&](const PhotoState& s) { return s.Aligned(both, PhotoAlign::Middle); }},
      {"Aligned by a value no member has", [&](const PhotoState& s) { return s.Aligned(both, PhotoAlign(6)); }},
      {"MarksDrawnAt 1", [&](const PhotoState& s) { return s.MarksDrawnAt(1, neverCalled); }},
      {"MarksDrawnAt 0.5", [&](const PhotoState& s) { return s.MarksDrawnAt(0.5, neverCalled); }},
      {"MarksDrawnAt NaN", [&](const PhotoState& s) { return s.MarksDrawnAt(std::nan(""), neverCalled); }},
      {"MarksDrawnAt 2 without text marks", [&](const PhotoState& s) { return s.MarksDrawnAt(2, neverCalled); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Edit(*state_), state_);
  }
}

TEST_F(PhotoStateTest, EditsOfAbsentLayersStillBuildANewListAndSoANewState) {
  const struct {
    std::string Name;
    std::function<PhotoStatePtr(const PhotoState&)> Edit;
  } cases[] = {
      {"Place",
       [&](const PhotoState& s) {
         return s.Place(absent_, PastedPose{1, 2, 3, 4, 0, false});
       }},
      {"WithPastedPixels", [&](const PhotoState& s) { return s.WithPastedPixels(absent_, Blank(1, 1)); }},
      {"Change", [&](const PhotoState& s) { return s.Change(absent_, [](PastedImage layer) { return layer; }); }},
      {"Moved", [&](const PhotoState& s) { return s.Moved(std::vector{absent_}, 5, 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const PhotoStatePtr edited = c.Edit(*state_);
    EXPECT_NE(*edited, *state_);
    EXPECT_NE(edited->Pasted, state_->Pasted);
    EXPECT_EQ(*edited->Pasted, *state_->Pasted);  // the very same layer objects, in order
    EXPECT_EQ(edited->Frame, state_->Frame);
    EXPECT_EQ(edited->Pixels, state_->Pixels);
  }
}

TEST_F(PhotoStateTest, AListRebuiltWithEqualLayersMakesADifferentState) {
  PhotoState samePointers = *state_;
  samePointers.Pasted = std::make_shared<const PhotoLayers>(*state_->Pasted);
  EXPECT_NE(samePointers, *state_);
  PhotoLayers copies;
  for (const PhotoLayer& layer : *state_->Pasted) copies.push_back(std::make_shared<const PastedImage>(*layer));
  PhotoState equalLayers = *state_;
  equalLayers.Pasted = std::make_shared<const PhotoLayers>(copies);
  EXPECT_NE(equalLayers, *state_);
  EXPECT_EQ(PhotoState(*state_), *state_);
}

TEST_F(PhotoStateTest, PasteCentresThePictureInTheCropAtMostAtItsOwnSize) {
  const PhotoStatePtr cropped = WithCrop(PhotoState::Start(Blank(2000, 2000)), {0, 0, 1000, 1000});
  const struct {
    std::int32_t Width, Height;
    PastedPose Expected;
  } cases[] = {
      {4000, 3000, {500, 500, 1000, 750, 0, false}},
      {200, 100, {500, 500, 200, 100, 0, false}},
      {1000, 1000, {500, 500, 1000, 1000, 0, false}},
      {500, 2000, {500, 500, 250, 1000, 0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Width << " x " << c.Height);
    const PhotoPixels picture = Blank(c.Width, c.Height);
    const PhotoStatePtr pasted = cropped->Paste(picture);
    ASSERT_EQ(pasted->Pasted->size(), 1u);
    const PastedImage& layer = *pasted->Pasted->back();
    EXPECT_EQ(layer.Pixels, picture);
    EXPECT_EQ(layer.Placement, c.Expected);
    EXPECT_FALSE(layer.Mark || layer.MarkAnchor || layer.MarkPoint);
    EXPECT_TRUE(cropped->Pasted->empty());
  }
}

TEST_F(PhotoStateTest, PastedLayersGetNewIdsOnTop) {
  const PhotoStatePtr third = state_->Paste(Blank(10, 10));
  EXPECT_EQ(Ids(third).size(), 3u);
  EXPECT_EQ(Ids(third)[0], bottom_);
  EXPECT_EQ(Ids(third)[1], top_);
  EXPECT_NE(Ids(third)[2], bottom_);
  EXPECT_NE(Ids(third)[2], top_);
  EXPECT_NE(bottom_, top_);
  EXPECT_EQ((*third->Pasted)[0], (*state_->Pasted)[0]);  // shared, not copied
}

TEST_F(PhotoStateTest, APastedLayerIsUprightOnATurnedStraightenedCanvasAndFollowsItsTurns) {
  const PhotoStatePtr turned =
      WithFrame(start_, start_->Frame.FlipHorizontal().RotateRight().WithAngle(12, CropAspect::Free));
  const PhotoStatePtr pasted = turned->Paste(Blank(30, 20));
  const Guid id = pasted->Pasted->back()->Id;
  const PhotoRect crop = turned->Frame.Crop;
  const PastedPose onCanvas = *pasted->PoseOf(id);
  ExpectPoseNear(onCanvas, {crop.X + crop.Width / 2, crop.Y + crop.Height / 2, 30, 20, 0, false});

  PhotoStatePtr state = pasted;
  for (int turn = 1; turn <= 4; ++turn) {
    state = WithFrame(state, state->Frame.RotateRight());
    EXPECT_NEAR(state->PoseOf(id)->Angle, PastedPose::Normalize(90.0 * turn), 1e-9) << turn;
  }
  ExpectPoseNear(*state->PoseOf(id), onCanvas);
}

TEST_F(PhotoStateTest, BringToFrontAndSendToBackReorderTheLayers) {
  const PhotoStatePtr three = state_->Paste(Blank(10, 10));
  const Guid third = three->Pasted->back()->Id;
  EXPECT_EQ(Ids(three->BringToFront(bottom_)), (std::vector{top_, third, bottom_}));
  EXPECT_EQ(Ids(three->SendToBack(third)), (std::vector{third, bottom_, top_}));
  EXPECT_EQ(Ids(three->SendToBack(top_)), (std::vector{top_, bottom_, third}));
  EXPECT_EQ(three->BringToFront(bottom_)->Pasted->back(), three->Find(bottom_));
}

TEST_F(PhotoStateTest, FindAndPoseOfGiveNoneForAnAbsentLayer) {
  EXPECT_EQ(state_->Find(top_), state_->Pasted->back());
  EXPECT_EQ(state_->Find(absent_), nullptr);
  EXPECT_EQ(state_->PoseOf(top_), (PastedPose{200, 150, 30, 20, 0, false}));
  EXPECT_EQ(state_->PoseOf(absent_), std::nullopt);
}

TEST_F(PhotoStateTest, PixelAtFindsThePointInTheTargetPicture) {
  const PhotoStatePtr turned = WithFrame(state_, state_->Frame.RotateRight());
  EXPECT_EQ(turned->PixelAt(std::nullopt, 100, 50), (PicturePoint{{50, 200}, 1, 1}));
  // The 50 x 40 layer, now turned with the picture, is shown at its own size.
  const auto inLayer = turned->PixelAt(bottom_, 150, 200);
  ASSERT_TRUE(inLayer);
  EXPECT_NEAR(inLayer->Point.X, 25, 1e-9);
  EXPECT_NEAR(inLayer->Point.Y, 20, 1e-9);
  EXPECT_EQ(inLayer->ScaleX, 1);
  EXPECT_EQ(inLayer->ScaleY, 1);
  EXPECT_EQ(turned->PixelAt(absent_, 1, 1), std::nullopt);

  const PhotoStatePtr shrunk = WithCrop(start_, {0, 0, 100, 100})->Paste(Blank(400, 200));
  const auto scaled = shrunk->PixelAt(shrunk->Pasted->back()->Id, 0, 25);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(*scaled, (PicturePoint{{0, 0}, 4, 4}));
}

TEST_F(PhotoStateTest, PlaceSnapsThePoseAndForgetsTheMarkPoint) {
  const PhotoStatePtr marked = state_->AddMark(PhotoMark{}, Blank(20, 20), 100.25, 100.25, PhotoPoint{4, 4});
  const PastedImage& mark = *marked->Pasted->back();
  const PhotoStatePtr placed = marked->Place(mark.Id, PastedPose{50.4, 60.6, 20, 21, 0, false});
  const PastedImage& moved = *placed->Pasted->back();
  EXPECT_EQ(*placed->PoseOf(mark.Id), (PastedPose{50, 60.5, 20, 21, 0, false}));
  EXPECT_EQ(moved.MarkPoint, std::nullopt);
  EXPECT_EQ(moved.MarkAnchor, mark.MarkAnchor);
  EXPECT_EQ(moved.Mark, mark.Mark);
  EXPECT_EQ(moved.Id, mark.Id);
  EXPECT_EQ((*placed->Pasted)[0], (*marked->Pasted)[0]);
}

TEST_F(PhotoStateTest, WithPastedPixelsReplacesOnlyThePicture) {
  const PhotoPixels picture = Blank(5, 5);
  const PhotoStatePtr replaced = state_->WithPastedPixels(bottom_, picture);
  const PastedImage& layer = *replaced->Find(bottom_);
  EXPECT_EQ(layer.Pixels, picture);
  PastedImage rest = layer;
  rest.Pixels = state_->Find(bottom_)->Pixels;
  EXPECT_EQ(rest, *state_->Find(bottom_));
  EXPECT_EQ(replaced->Find(top_), state_->Find(top_));
}

TEST_F(PhotoStateTest, MovedShiftsTheChosenLayersOnTheCanvasOnWholeUnits) {
  const PhotoStatePtr turned = WithFrame(state_, state_->Frame.RotateLeft());
  const PhotoStatePtr moved = turned->Moved(std::vector{top_}, 10.3, -4.6);
  const PastedPose before = *turned->PoseOf(top_);
  const PastedPose after = *moved->PoseOf(top_);
  // 30 x 20 turned a quarter on the canvas: not upright, so not snapped.
  EXPECT_NEAR(after.X, before.X + 10.3, 1e-9);
  EXPECT_NEAR(after.Y, before.Y - 4.6, 1e-9);
  EXPECT_EQ(moved->Find(bottom_), turned->Find(bottom_));

  const PhotoStatePtr upright = state_->Moved(std::vector{top_, bottom_}, 10.3, -4.6);
  EXPECT_EQ(*upright->PoseOf(top_), (PastedPose{210, 145, 30, 20, 0, false}));     // left 195.3 to 195
  EXPECT_EQ(*upright->PoseOf(bottom_), (PastedPose{210, 145, 50, 40, 0, false}));  // left 185.3 to 185
}

TEST_F(PhotoStateTest, AlignedMovesEachLayerToTheCommonEdgeOrMiddle) {
  // Two upright marks: a 20 x 20 one with bounds from (10, 40) and a 30 x 10 one from (40, 90).
  const PhotoStatePtr first = start_->AddMark(PhotoMark{}, Blank(20, 20), 20, 50);
  const PhotoStatePtr two = first->AddMark(PhotoMark{}, Blank(30, 10), 55, 95);
  const Guid a = two->Pasted->front()->Id, b = two->Pasted->back()->Id;
  const std::vector<Guid> ids = {b, a};
  const struct {
    PhotoAlign Align;
    PhotoRect A, B;
  } cases[] = {
      {PhotoAlign::Left, {10, 40, 20, 20}, {10, 90, 30, 10}},
      {PhotoAlign::Centre, {30, 40, 20, 20}, {25, 90, 30, 10}},
      {PhotoAlign::Right, {50, 40, 20, 20}, {40, 90, 30, 10}},
      {PhotoAlign::Top, {10, 40, 20, 20}, {40, 40, 30, 10}},
      {PhotoAlign::Middle, {10, 60, 20, 20}, {40, 65, 30, 10}},
      {PhotoAlign::Bottom, {10, 80, 20, 20}, {40, 90, 30, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*EnumName(c.Align));
    const PhotoStatePtr aligned = two->Aligned(ids, c.Align);
    EXPECT_EQ(aligned->PoseOf(a)->Bounds(), c.A);
    EXPECT_EQ(aligned->PoseOf(b)->Bounds(), c.B);
    for (const Guid& id : {a, b}) {
      // A layer that stays is the very same object; a moved one forgets its mark point.
      if (aligned->PoseOf(id) == two->PoseOf(id)) {
        EXPECT_EQ(aligned->Find(id), two->Find(id));
      } else {
        EXPECT_EQ(aligned->Find(id)->MarkPoint, std::nullopt);
      }
    }
  }
}

TEST_F(PhotoStateTest, NextNumberFollowsTheLargestNumber) {
  const auto number = [](std::int32_t n) {
    PhotoMark mark;
    mark.Kind = PhotoMarkKind::Number;
    mark.Number = n;
    return mark;
  };
  PhotoMark text = PhotoMark::TextMark("99", 10, "Segoe UI", {}, {}, false);
  text.Number = 99;
  EXPECT_EQ(state_->NextNumber(), 1);
  PhotoStatePtr numbered = state_->AddMark(text, Blank(2, 2), 1, 1);
  EXPECT_EQ(numbered->NextNumber(), 1);
  for (const std::int32_t n : {1, 2, 5}) numbered = numbered->AddMark(number(n), Blank(2, 2), n, n);
  EXPECT_EQ(numbered->NextNumber(), 6);
  PhotoState deleted = *numbered;
  PhotoLayers withoutFive = *numbered->Pasted;
  withoutFive.pop_back();
  deleted.Pasted = std::make_shared<const PhotoLayers>(withoutFive);
  EXPECT_EQ(deleted.NextNumber(), 3);
  EXPECT_EQ(state_->AddMark(number(-4), Blank(2, 2), 1, 1)->NextNumber(), -3);
}

}  // namespace
}  // namespace pelmorant
