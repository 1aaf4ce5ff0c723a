/*
 * Exercises layers on a picture: adding, hit testing, selecting, moving, ordering, aligning,
 * cropping to them and copying them between pictures. AddLayer puts picture layers at known canvas
 * poses, from which the expected numbers follow. Most tests select first and then call an action
 * on whatever is selected. Drags show in the current state, with the committed state as the
 * reference.
 */
#include <algorithm>

#include "viewmodels/photo/PhotoMarksTestKit.h"

namespace pelmorant {
namespace {

class PhotoViewModelLayersTest : public testing::PhotoMarksTestKit {
 protected:
  static PhotoPixels Solid(int width, int height) {
    return PhotoPixels(PhotoPixels::Bytes(std::size_t(width) * std::size_t(height) * 4, 255), width, height);
  }

  // A picture layer placed at the canvas pose, as one step; its id.
  Guid AddLayer(const PastedPose& pose) {
    // Paste and Place each hand back a state, and the one Push makes both a single step. Place
    // needs the new layer's id, so it is read in between.
    const PhotoStatePtr pasted = photo_->Committed()->Paste(Solid(int(pose.Width), int(pose.Height)));
    const Guid id = pasted->Pasted->back()->Id;
    photo_->Push(pasted->Place(id, photo_->Committed()->Frame.PlacementOf(pose)));
    return id;
  }
  PastedPose PoseOf(const Guid& id) const { return *photo_->Current()->PoseOf(id); }
  std::vector<Guid> LayerIds() const {
    std::vector<Guid> ids;
    for (const PhotoLayer& layer : *photo_->Current()->Pasted) ids.push_back(layer->Id);
    return ids;
  }
  bool Noticed(std::string_view name) const { return std::count(notices_.begin(), notices_.end(), name) > 0; }
};

TEST_F(PhotoViewModelLayersTest, APictureFileBecomesASelectedLayerOfTheShownPicture) {
  OpenPicture();
  EXPECT_TRUE(Run(photo_->AddPastedImageAsync(Picture(folder_ / "q.png", 30, 20))));
  EXPECT_EQ(Layers(), 1u);
  EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{Top()->Id});

  const std::filesystem::path tif = folder_ / "scan.tif";
  testing::WriteText(tif, "not read");
  EXPECT_FALSE(Run(photo_->AddPastedImageAsync(tif)));
  EXPECT_EQ(errors_, std::vector<std::string>{"Photo pastes PNG, JPEG, WebP, BMP and GIF pictures, not scan.tif."});
  EXPECT_EQ(Layers(), 1u);
}

TEST_F(PhotoViewModelLayersTest, ASwitchDuringAHeldDecodeAddsNothing) {
  Open(Picture(folder_ / "Snapshots" / "b.png", 400, 300));
  OpenPicture();
  const std::string first = photo_->SelectedItem()->Key;
  // The hold must be set before the paste starts, so that the decode is still open when the
  // selection changes. Once released, it finishes with another picture shown, and the task must
  // return false.
  imaging_->HoldNextDecode();
  testing::StartedTask<bool> adding(photo_->AddPastedImageAsync(Picture(folder_ / "q.png", 30, 20)));
  const auto& items = photo_->Strip()->Items();
  photo_->SetSelectedItem(*std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->Key != first; }));
  Settle();
  ASSERT_NE(photo_->SelectedItem()->Key, first);
  imaging_->Release();
  EXPECT_FALSE(adding.Wait(*ui_));
  Settle();
  EXPECT_EQ(Layers(), 0u);
  photo_->SetSelectedItem(*std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->Key == first; }));
  Settle();
  EXPECT_EQ(Layers(), 0u);
}

TEST_F(PhotoViewModelLayersTest, APenStrokeIsHitWithinSixScreenPixelsAtEveryScale) {
  OpenPicture();
  photo_->SetTool(PhotoTool::Pen);
  ASSERT_TRUE(photo_->PlaceShape({{100, 150}, {200, 150}}, false));
  const Guid id = Top()->Id;
  photo_->SetTool(PhotoTool::None);
  // The stroke's top row of paint on the canvas, found without tolerance.
  double top = 100;
  while (top < 150 && !photo_->Current()->PastedAt(150, top + 0.5, 0)) ++top;
  ASSERT_LT(top, 150);
  struct Case {
    double Scale;
    double Reach;  // picture pixels that six screen pixels span
  };
  // Six screen pixels are 6 / 0.5 = 12 picture pixels at half scale and 6 / 2 = 3 at double scale.
  // One picture pixel further away, the press misses and clears the selection.
  for (const Case c : {Case{0.5, 12}, Case{2, 3}}) {
    photo_->ZoomTo(c.Scale);
    ASSERT_EQ(photo_->Scale(), c.Scale);
    EXPECT_TRUE(photo_->SelectPastedAt(150, top + 0.5 - c.Reach)) << c.Scale;
    EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{id});
    EXPECT_FALSE(photo_->SelectPastedAt(150, top + 0.5 - c.Reach - 1)) << c.Scale;
    EXPECT_TRUE(photo_->SelectedIds().empty());
  }
}

TEST_F(PhotoViewModelLayersTest, TogglingAndMarqueesSelectOnlyWithTheNoneTool) {
  OpenPicture();
  const Guid a = AddLayer({100, 100, 20, 20, 0, false});
  const Guid b = AddLayer({200, 100, 20, 20, 0, false});
  photo_->ClearPastedSelection();

  // Toggling adds in click order, so a comes before b. Toggling a again removes it, and one layer
  // is no group: GroupPoses is empty and GroupAt is false even on that layer.
  EXPECT_TRUE(photo_->ToggleSelectionAt(100, 100));
  EXPECT_TRUE(photo_->ToggleSelectionAt(200, 100));
  EXPECT_EQ(photo_->SelectedIds(), (std::vector<Guid>{a, b}));
  EXPECT_TRUE(photo_->HasGroup());
  EXPECT_EQ(photo_->GroupPoses(), (std::vector<PastedPose>{PoseOf(a), PoseOf(b)}));
  EXPECT_TRUE(photo_->GroupAt(200, 100));
  EXPECT_FALSE(photo_->GroupAt(300, 200));
  EXPECT_TRUE(photo_->ToggleSelectionAt(100, 100));
  EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{b});
  EXPECT_TRUE(photo_->GroupPoses().empty());
  EXPECT_FALSE(photo_->GroupAt(200, 100));
  EXPECT_FALSE(photo_->ToggleSelectionAt(300, 200));

  // Equal corners are a click, with the add flag a toggle.
  photo_->SelectInMarquee(100, 100, 100, 100, false);
  EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{a});
  photo_->SelectInMarquee(200, 100, 200, 100, true);
  EXPECT_EQ(photo_->SelectedIds(), (std::vector<Guid>{a, b}));
  photo_->SelectInMarquee(200, 100, 200, 100, true);
  EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{a});
  // A dragged rectangle, corners in any order; with the add flag the selection comes first.
  photo_->SelectInMarquee(250, 150, 150, 50, false);
  EXPECT_EQ(photo_->SelectedIds(), std::vector<Guid>{b});
  photo_->SelectPastedAt(100, 100);
  photo_->SelectInMarquee(150, 50, 250, 150, true);
  EXPECT_EQ(photo_->SelectedIds(), (std::vector<Guid>{a, b}));

  photo_->ClearPastedSelection();
  photo_->SetTool(PhotoTool::Pen);
  EXPECT_FALSE(photo_->ToggleSelectionAt(100, 100));
  photo_->SelectInMarquee(0, 0, 400, 300, false);
  photo_->SelectInMarquee(100, 100, 100, 100, false);
  EXPECT_TRUE(photo_->SelectedIds().empty());
}

TEST_F(PhotoViewModelLayersTest, AHandleBackOnTheCommittedPoseOrAGroupMovedByNothingLeavesNoPreview) {
  OpenPicture();
  const Guid a = AddLayer({100, 100, 20, 20, 0, false});
  const Guid b = AddLayer({200, 100, 20, 20, 0, false});
  photo_->SelectPastedAt(100, 100);
  const PastedPose committed = PoseOf(a);

  photo_->PreviewPasted(committed.Moved(5, 0));
  EXPECT_NE(photo_->Current(), photo_->Committed());
  EXPECT_EQ(PoseOf(a), committed.Moved(5, 0));
  // Previewing the committed pose again must drop the preview altogether, leaving no edit behind.
  photo_->PreviewPasted(committed);
  EXPECT_EQ(photo_->Current(), photo_->Committed());

  photo_->PreviewPasted({100, 100, 40, 40, 0, false});
  EXPECT_EQ(photo_->Current()->PoseOf(a)->Width, 40);

  photo_->CancelDrag();
  photo_->SelectInMarquee(0, 0, 400, 300, false);
  photo_->PreviewGroupMove(10, 20);
  EXPECT_EQ(PoseOf(a), committed.Moved(10, 20));
  EXPECT_EQ(PoseOf(b).Y, 120);
  // The offset counts from the committed poses and not from the last preview, so (0, 0) after (10,
  // 20) means back to the start.
  photo_->PreviewGroupMove(0, 0);
  EXPECT_EQ(photo_->Current(), photo_->Committed());
}

TEST_F(PhotoViewModelLayersTest, AResizedTextMarkIsDrawnAtItsNewSize) {
  OpenPicture();
  ASSERT_TRUE(photo_->PlaceNumberAt(200, 150));
  const Guid id = Top()->Id;
  const PastedPose was = PoseOf(id);
  const int renders = painter_->renders;
  // The preview has the mark drawn again at twice the size instead of stretching the old pixels,
  // so its bitmap is wider than the committed one.
  photo_->PreviewPasted({was.X, was.Y, was.Width * 2, was.Height * 2, 0, false});
  EXPECT_GT(painter_->renders, renders);
  EXPECT_GT(photo_->Current()->Find(id)->Pixels.Width(), photo_->Committed()->Find(id)->Pixels.Width());
}

TEST_F(PhotoViewModelLayersTest, RemovingAndReorderingTakeOneStepEach) {
  OpenPicture();
  const Guid a = AddLayer({100, 100, 20, 20, 0, false});
  const Guid b = AddLayer({200, 100, 20, 20, 0, false});
  const Guid c = AddLayer({300, 100, 20, 20, 0, false});
  const int steps = Steps();

  photo_->SelectPastedAt(100, 100);
  photo_->BringSelectedToFront();
  EXPECT_EQ(LayerIds(), (std::vector<Guid>{b, c, a}));
  // Layer a is already in front, so this call adds no step and the three calls make two.
  photo_->BringSelectedToFront();
  photo_->SendSelectedToBack();
  EXPECT_EQ(LayerIds(), (std::vector<Guid>{a, b, c}));
  EXPECT_EQ(Steps(), steps + 2);

  // The marquee ends at x = 250, so it takes a and b but not c at 300. Both are removed in one
  // step.
  photo_->SelectInMarquee(50, 50, 250, 150, false);
  photo_->RemoveSelectedPastedImage();
  EXPECT_EQ(LayerIds(), std::vector<Guid>{c});
  EXPECT_FALSE(photo_->HasSelection());
  EXPECT_EQ(Steps(), steps + 3);
}

TEST_F(PhotoViewModelLayersTest, AligningNeedsTwoLayers) {
  OpenPicture();
  const Guid a = AddLayer({100, 100, 20, 20, 0, false});
  const Guid b = AddLayer({200, 150, 20, 20, 0, false});
  photo_->SelectPastedAt(100, 100);
  EXPECT_FALSE(photo_->Align(PhotoAlign::Top));
  photo_->ToggleSelectionAt(200, 150);
  EXPECT_TRUE(photo_->Align(PhotoAlign::Top));
  EXPECT_EQ(PoseOf(a).Y, PoseOf(b).Y);
  EXPECT_FALSE(photo_->Align(PhotoAlign::Top));
}

TEST_F(PhotoViewModelLayersTest, CroppingToTheSelection) {
  struct Case {
    PastedPose Layer;
    PhotoRect Crop;
  };
  // X and Y of a pose are its centre. First case: a side of 3 grows to 8, starting at 200.5 - 4 =
  // 196.5. Second: the layer spans x 370 to 410 and y 250 to 310, cut at 400 and 300. Third: 2.5 -
  // 4 = -1.5 is moved to 0 with the width kept at 8.
  const Case cases[] = {
      {{200.5, 150.5, 3, 3, 0, false}, {196.5, 146.5, 8, 8}},   // grown around its middle
      {{390, 280, 40, 60, 0, false}, {370, 250, 30, 50}},  // clamped to the canvas
      {{2.5, 150.5, 3, 3, 0, false}, {0, 146.5, 8, 8}},        // grown, kept on the canvas
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Layer.ToString());
    OpenPicture();
    AddLayer(c.Layer);
    photo_->SelectPastedAt(c.Layer.X, c.Layer.Y);
    photo_->SetAspect(CropAspect::Square);
    // Cleared after SetAspect, so that the Aspect notice found below comes from the crop.
    notices_.clear();
    EXPECT_TRUE(photo_->CropToSelection());
    EXPECT_EQ(photo_->Committed()->Frame.Crop, c.Crop);
    EXPECT_EQ(photo_->Aspect(), CropAspect::Free);
    EXPECT_TRUE(Noticed("Aspect"));
    EXPECT_FALSE(photo_->CropToSelection());
  }
  photo_->ClearPastedSelection();
  EXPECT_FALSE(photo_->CropToSelection());
}

TEST(PhotoViewModelIntoAreaTest, BringsAGroupIntoTheArea) {
  struct Case {
    std::vector<PhotoRect> Bounds;
    std::pair<double, double> Shift;
  };
  const PhotoRect area{0, 0, 100, 50};
  // In the last case the boxes together span x -10 to 130 and y 0 to 60, too large for 100 by 50,
  // so their middle (60, 30) is moved to (50, 25), a shift of (-10, -5).
  const Case cases[] = {
      {{{10, 10, 20, 20}}, {0, 0}},                       // inside
      {{{90, 40, 20, 20}}, {-10, -10}},                   // past the right and bottom
      {{{-5, -8, 20, 20}}, {5, 8}},                       // past the left and top
      {{{-10, 0, 60, 10}, {60, 30, 70, 30}}, {-10, -5}},  // larger than the area: centred
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhotoViewModel::IntoArea(c.Bounds, area), c.Shift) << c.Bounds.front().ToString();
  }
}

TEST_F(PhotoViewModelLayersTest, CopiedLayersLandSixteenScreenPixelsFurtherEachPaste) {
  Open(Picture(folder_ / "Snapshots" / "b.png", 400, 300));
  OpenPicture();
  const Guid a = AddLayer({100, 100, 20, 20, 0, false});
  const Guid b = AddLayer({385, 100, 20, 20, 0, false});
  photo_->SelectInMarquee(0, 0, 400, 300, false);
  ASSERT_TRUE(Run(photo_->CopyShortcutAsync()));
  EXPECT_TRUE(photo_->CopiedMarksAreNewest());
  const PastedPose poseA = PoseOf(a), poseB = PoseOf(b);

  // The group reaches x = 395; moved further it is shifted back to end at the crop's edge, 400.
  for (const double step : {16.0, 32.0, 48.0}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(Run(photo_->PasteAsync()));
    const std::vector<Guid> pasted = photo_->SelectedIds();
    ASSERT_EQ(pasted.size(), 2u);
    // Layer b ends at 385 + 10 = 395. A step of 16 would reach 411, so both layers go back by 11
    // and land 5 further right; at 32 the correction is 27, again leaving 5. Downwards the full
    // step applies.
    const double shift = std::min(0.0, 400 - (395 + step));
    EXPECT_EQ(PoseOf(pasted[0]), poseA.Moved(step + shift, step));
    EXPECT_EQ(PoseOf(pasted[1]), poseB.Moved(step + shift, step));
    EXPECT_EQ(photo_->Current()->Find(pasted[0])->Pixels, photo_->Current()->Find(a)->Pixels);
  }

  const auto& items = photo_->Strip()->Items();
  const std::string shown = photo_->SelectedItem()->Key;
  photo_->SetSelectedItem(*std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->Key != shown; }));
  Settle();
  ASSERT_TRUE(Run(photo_->PasteAsync()));
  // Restarted at 16, the group again shifted back to end at x = 400.
  EXPECT_EQ(PoseOf(photo_->SelectedIds()[0]), poseA.Moved(16 - 11, 16));

  // With the pen active the pasted layers are added but not selected. This picture has now
  // received two pastes of two layers, which makes four.
  photo_->SetTool(PhotoTool::Pen);
  ASSERT_TRUE(Run(photo_->PasteAsync()));
  EXPECT_TRUE(photo_->SelectedIds().empty());
  EXPECT_EQ(Layers(), 4u);
}

TEST_F(PhotoViewModelLayersTest, ACopyWithoutSelectionMakesTheNextPasteTakeTheClipboardsPicture) {
  OpenPicture();
  AddLayer({100, 100, 20, 20, 0, false});
  ASSERT_TRUE(Run(photo_->CopyShortcutAsync()));
  photo_->ClearPastedSelection();
  // With nothing selected, this copies the whole picture and retires the copied layer. The paste
  // then brings in a picture 400 wide, not the layer of 20.
  ASSERT_TRUE(Run(photo_->CopyShortcutAsync()));
  EXPECT_FALSE(photo_->CopiedMarksAreNewest());
  ASSERT_TRUE(Run(photo_->PasteAsync()));
  EXPECT_EQ(Top()->Pixels.Width(), 400);
  EXPECT_FALSE(Top()->Mark);
}

}  // namespace
}  // namespace pelmorant
