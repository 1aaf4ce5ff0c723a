/*
 * Checks freehand drawing on the preview, from the stroke to the overlay in the picture and the
 * PNG file behind it. A stroke arrives in preview points, is scaled to frame pixels, rendered with
 * the earlier strokes of the same drawing, and saved under a new name that the overlay then points
 * to. The tests therefore look at three things that must agree: the overlays in engine_, the files
 * in the drawings folder and the brightness of single frame pixels after TickFeed. Deleting files
 * is the delicate part, since a picture still shown or owned by the user must survive.
 */
#include <limits>
#include <regex>

#include "engine/photo/PhotoCodec.h"
#include "support/Files.h"
#include "viewmodels/main/OverlayViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

// Drawing in white with a 10-pixel pen on a half-size preview (960x540).
class MainViewModelDrawingTest : public OverlayViewModelTest {
 protected:
  // Colour and width are fixed here because the tests compare exact pixels. The width counts in
  // frame pixels: the points of a stroke are doubled, but the 10 reaches the renderer unchanged.
  MainViewModelDrawingTest() {
    vm_->SetDrawColorIndex(static_cast<std::int32_t>(InkColor::White));
    vm_->SetDrawPenWidth(10);
  }
  // A stroke through preview points (frame pixels are twice these).
  void Draw(std::vector<PreviewPoint> points) { Run(vm_->AddOverlayStrokeAsync(std::move(points), 960, 540)); }
  std::filesystem::path Drawing(const std::string& name) const { return vm_->DrawingsFolder() / name; }
};

TEST_F(MainViewModelDrawingTest, AStrokeBecomesAPictureOverlayInANewPngFile) {
  vm_->StartOverlayDrawing();
  EXPECT_TRUE(vm_->IsDrawingOverlay());
  EXPECT_FALSE(vm_->CanUndoOverlayStroke());
  Draw({{100, 100}, {200, 100}});
  ASSERT_FALSE(vm_->ErrorMessage().has_value()) << *vm_->ErrorMessage();
  EXPECT_TRUE(vm_->CanUndoOverlayStroke());

  const std::vector<std::string> files = DrawingFiles();
  ASSERT_EQ(files.size(), 1u);
  // The name is "drawing-" and 32 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(files[0], std::regex("drawing-[0-9a-f]{32}\\.png"))) << files[0];
  // The expected picture is rendered directly from frame coordinates, so preview (100,100) to
  // (200,100) becomes (200,200) to (400,200). A mistake in the scaling would show up in the place
  // and in the pixels.
  const DrawingPicture expected = OverlayDrawing::Render(std::vector<DrawStroke>{
      {InkColor::White, 10,
       std::make_shared<const std::vector<InkPoint>>(std::vector<InkPoint>{{200, 200}, {400, 200}})}});
  const PhotoPixels decoded = PhotoCodec::Decode(Drawing(files[0]));
  EXPECT_EQ(decoded.Width(), expected.Pixels.Width());
  EXPECT_EQ(decoded.Height(), expected.Pixels.Height());
  EXPECT_TRUE(*decoded.Bgra() == *expected.Pixels.Bgra());

  const Overlay overlay = Selected();
  EXPECT_EQ(overlay.ImagePath, Drawing(files[0]).string());
  EXPECT_EQ(SelectedRect(), expected.Place);
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Drawing");
  TickFeed();
  // The line runs along row 200 from x 200 to 400. Pixel (300,200) lies on it, while (300,220) is
  // 20 rows below, outside a 10-pixel pen.
  EXPECT_TRUE(IsWhite(Luma(300, 200)));
  EXPECT_TRUE(IsBlack(Luma(300, 220)));
}

TEST_F(MainViewModelDrawingTest, EachRenderDeletesThePreviousPictureButNeverOneStillShown) {
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  const std::string first = DrawingFiles().at(0);
  Draw({{100, 150}, {200, 150}});
  ASSERT_EQ(DrawingFiles().size(), 1u);
  const std::string second = DrawingFiles().at(0);
  EXPECT_NE(second, first);
  EXPECT_EQ(Selected().ImagePath, Drawing(second).string());
  EXPECT_EQ(imaging_->Encodes(), 2);

  // The same file also shown as a plain picture stays when the drawing moves on.
  Run(vm_->AddImageOverlayAsync(Drawing(second)));
  // Makes the drawing, which is the first overlay, the current one again after the picture was
  // added. StartOverlayDrawing then continues it and does not begin a third overlay.
  vm_->RefreshOverlays(engine_->Overlays().at(0).Id);
  vm_->StartOverlayDrawing();
  Draw({{100, 200}, {200, 200}});
  // One file is the new render and the other is the previous one, kept because the picture overlay
  // still uses it.
  EXPECT_EQ(DrawingFiles().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(Drawing(second)));
  EXPECT_EQ(engine_->Overlays().size(), 2u);
}

// A drawing without strokes has no overlay and no file, but drawing mode stays on so that the user
// can simply go on.
TEST_F(MainViewModelDrawingTest, UndoingTheOnlyStrokeRemovesTheOverlayAndItsFile) {
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  ASSERT_EQ(engine_->Overlays().size(), 1u);
  Run(vm_->UndoOverlayStrokeAsync());
  EXPECT_TRUE(engine_->Overlays().empty());
  EXPECT_TRUE(DrawingFiles().empty());
  EXPECT_EQ(vm_->Overlays()->Count(), 0u);
  EXPECT_TRUE(vm_->IsDrawingOverlay());
  EXPECT_FALSE(vm_->CanUndoOverlayStroke());
  EXPECT_FALSE(vm_->ErrorMessage().has_value());
  // Nothing more to undo.
  Run(vm_->UndoOverlayStrokeAsync());
  Run(vm_->ClearOverlayDrawingAsync());
}

// The swipe has only two points, (150,50) and (150,160), and neither touches a stroke. The first
// stroke at y 100 is hit because the eraser tests the line between the points; the second at y 300
// is out of its reach.
TEST_F(MainViewModelDrawingTest, TheEraserAndClearingRemoveStrokes) {
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  Draw({{100, 300}, {200, 300}});
  // A fast swipe across the first stroke only.
  Run(vm_->EraseOverlayStrokesAsync({{150, 50}, {150, 160}}, 960, 540));
  ASSERT_EQ(engine_->Overlays().size(), 1u);
  TickFeed();
  EXPECT_TRUE(IsBlack(Luma(300, 200)));
  EXPECT_TRUE(IsWhite(Luma(300, 600)));
  Run(vm_->ClearOverlayDrawingAsync());
  EXPECT_TRUE(engine_->Overlays().empty());
  EXPECT_TRUE(DrawingFiles().empty());
}

TEST_F(MainViewModelDrawingTest, DrawingAgainAfterTheEditorMovedTheOverlayKeepsTheOldStrokesWithIt) {
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  vm_->EndOverlayDrawing();
  EXPECT_FALSE(vm_->IsDrawingOverlay());
  // Moves the overlay 300 frame pixels to the right, so the stroke from x 200 to 400 now covers
  // 500 to 700. That is why (300,200) turns black and (600,200) white. The new stroke must not be
  // shifted along: preview (100,400) to (120,400) still lands around (220,800).
  vm_->SetEditX(SelectedRect().X + 300);
  ui_->RunPending();

  vm_->StartOverlayDrawing();
  EXPECT_TRUE(vm_->CanUndoOverlayStroke());
  Draw({{100, 400}, {120, 400}});
  ASSERT_EQ(engine_->Overlays().size(), 1u);
  TickFeed();
  EXPECT_TRUE(IsBlack(Luma(300, 200)));
  EXPECT_TRUE(IsWhite(Luma(600, 200)));
  EXPECT_TRUE(IsWhite(Luma(220, 800)));
}

TEST_F(MainViewModelDrawingTest, DeletingTheOverlayWhileARenderIsHeldLeavesNothingBehind) {
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  imaging_->Hold();
  bool done = false;
  // The task and the flag are parameters and not captures. The lambda object is gone after this
  // statement while its coroutine is still suspended, so captures would dangle, whereas parameters
  // live in the coroutine frame.
  StartDetached(
      [](Task<> drawing, bool& finished) -> Task<> {
        co_await std::move(drawing);
        finished = true;
      }(vm_->AddOverlayStrokeAsync({{100, 200}, {200, 200}}, 960, 540), done),
      [](std::exception_ptr) {});
  // Waits until the encoder is really holding the render. Deleting earlier would not test the case
  // of a result that arrives after its overlay is gone.
  ui_->RunUntil([&] { return imaging_->Waiting(); });
  vm_->DeleteSelectedOverlay();
  EXPECT_TRUE(engine_->Overlays().empty());
  imaging_->Release();
  ui_->RunUntil([&] { return done; });
  EXPECT_TRUE(engine_->Overlays().empty());
  EXPECT_TRUE(DrawingFiles().empty());
  EXPECT_FALSE(vm_->ErrorMessage().has_value());
}

// The two failures differ. Without an encoder the stroke is not taken at all, so there is nothing
// to undo; when only the saving fails, the stroke is kept and the next one renders both.
TEST_F(MainViewModelDrawingTest, FailuresAreShownAndTheStrokesKept) {
  vm_->SetPhotoImaging(nullptr);
  vm_->StartOverlayDrawing();
  Draw({{100, 100}, {200, 100}});
  EXPECT_EQ(vm_->ErrorMessage(), "Could not draw: there is no image encoder.");
  EXPECT_FALSE(vm_->CanUndoOverlayStroke());

  vm_->SetErrorMessage(std::nullopt);
  vm_->SetPhotoImaging(imaging_);
  // A plain file with the folder's name keeps the folder from being created, so the save has to
  // fail.
  WriteText(folder_ / "Drawings", "not a folder");
  Draw({{100, 100}, {200, 100}});
  ASSERT_TRUE(vm_->ErrorMessage().has_value());
  EXPECT_EQ(vm_->ErrorMessage()->rfind("Could not save the drawing: ", 0), 0u) << *vm_->ErrorMessage();
  EXPECT_TRUE(vm_->CanUndoOverlayStroke());
  EXPECT_TRUE(engine_->Overlays().empty());

  // The next stroke tries again with both.
  std::filesystem::remove(folder_ / "Drawings");
  Draw({{100, 300}, {200, 300}});
  ASSERT_EQ(engine_->Overlays().size(), 1u);
  TickFeed();
  EXPECT_TRUE(IsWhite(Luma(300, 200)));
  EXPECT_TRUE(IsWhite(Luma(300, 600)));
}

// The file name fits the pattern of the program's own drawings, and only the folder's lowercase
// "d" tells them apart. The folder must be compared with case, or deleting the overlay would
// delete the user's picture.
TEST_F(MainViewModelDrawingTest, AUsersPictureInAFolderDifferingOnlyInCaseSurvives) {
  const std::filesystem::path own = folder_ / "drawings" / ("drawing-" + std::string(32, 'a') + ".png");
  AddWhitePicture(own, 20);
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Image: " + own.filename().string());
  EXPECT_FALSE(vm_->IsOwnDrawing(own.string()));
  vm_->DeleteSelectedOverlay();
  EXPECT_TRUE(engine_->Overlays().empty());
  EXPECT_TRUE(std::filesystem::exists(own));
}

TEST_F(MainViewModelDrawingTest, ThePenKeepsItsWidthAndColourInRange) {
  // Widths are rounded and held between 2 and 20, with halves going to the even number: 2.5 gives
  // 2 and 3.5 gives 4. The order of the rows matters for NaN, which leaves the 20 from the row
  // before.
  const std::pair<double, std::int32_t> widths[] = {
      {1.5, 2}, {25, 20}, {std::numeric_limits<double>::quiet_NaN(), 20}, {2.5, 2}, {3.5, 4}};
  for (const auto& [typed, stored] : widths) {
    TakeRaised();
    vm_->SetDrawPenWidth(typed);
    EXPECT_EQ(vm_->DrawPenWidth(), stored) << typed;
    // The announcement is due even if the stored width did not change, as with NaN, so that the
    // input field drops what was typed and shows the stored value.
    EXPECT_TRUE(WasRaised("DrawPenWidth")) << typed;
  }
  // Both 12 and -1 are ignored and not moved to the nearest colour, so the white set in the
  // constructor remains.
  vm_->SetDrawColorIndex(12);
  vm_->SetDrawColorIndex(-1);
  EXPECT_EQ(vm_->DrawColorIndex(), static_cast<std::int32_t>(InkColor::White));
  vm_->SetDrawColorIndex(3);
  EXPECT_EQ(vm_->DrawColorIndex(), 3);
}

}  // namespace
}  // namespace pelmorant::testing
