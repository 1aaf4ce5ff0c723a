/*
 * Edits, drags and deletes overlays through the main view model and compares the outcome with the
 * engine, the saved settings and the pixels of the output feed. The engine may adjust or refuse an
 * edit, and the editor then shows what the engine holds. Announcements wait in the UI queue, so
 * tests call ui_->RunPending() after an edit, and TakeRaised() beforehand to drop the older ones.
 */
#include <functional>
#include <limits>

#include "support/Files.h"
#include "viewmodels/main/OverlayViewModelTestKit.h"

namespace pelmorant::testing {
namespace {

using MainViewModelOverlaysTest = OverlayViewModelTest;

TEST_F(MainViewModelOverlaysTest, TheEditorAppliesWhatTheEngineKeepsAndShowsItAgain) {
  vm_->AddTextOverlay();
  ASSERT_TRUE(vm_->SelectedOverlay());
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Text: Text");
  EXPECT_EQ(SelectedRect().X, 100);

  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // The cases run in order on one overlay, each starting from what the last one left. Sizes out of
  // range go to the nearest limit (5000 gives 4096, 3 gives 16), halves drop to the whole number
  // here (100.5 gives 100), and NaN or infinity leaves the old value, so Y stays 100. Opacity is
  // typed in percent: 50.5 becomes 50 and is stored as 0.5.
  const struct {
    const char* Name;
    std::function<void(MainViewModel&)> Type;
    std::function<double(const Overlay&)> Stored;
    double Expected;
  } cases[] = {
      {"width 5000", [](MainViewModel& vm) { vm.SetEditWidth(5000); }, [](const Overlay& o) { return o.Width; }, 4096},
      {"width 3", [](MainViewModel& vm) { vm.SetEditWidth(3); }, [](const Overlay& o) { return o.Width; }, 16},
      {"height 20.5", [](MainViewModel& vm) { vm.SetEditHeight(20.5); }, [](const Overlay& o) { return o.Height; }, 20},
      {"X 100.5", [](MainViewModel& vm) { vm.SetEditX(100.5); }, [](const Overlay& o) { return o.X; }, 100},
      {"X far left", [](MainViewModel& vm) { vm.SetEditX(-1e12); }, [](const Overlay& o) { return o.X; }, 0},
      {"Y not a number", [](MainViewModel& vm) { vm.SetEditY(kNaN); }, [](const Overlay& o) { return o.Y; }, 100},
      {"Y infinite", [](MainViewModel& vm) { vm.SetEditY(kInfinity); }, [](const Overlay& o) { return o.Y; }, 100},
      {"opacity 50.5", [](MainViewModel& vm) { vm.SetEditOpacity(50.5); }, [](const Overlay& o) { return o.Opacity; },
       0.5},
      {"font size infinite", [](MainViewModel& vm) { vm.SetEditFontSize(-kInfinity); },
       [](const Overlay& o) { return o.FontSize; }, 48},
  };
  for (const auto& c : cases) {
    TakeRaised();
    c.Type(*vm_);
    ui_->RunPending();
    const Overlay kept = Selected();
    EXPECT_EQ(c.Stored(kept), c.Expected) << c.Name;
    // The editor shows what the engine kept, announced again even when nothing changed.
    EXPECT_EQ(vm_->EditX(), kept.X) << c.Name;
    EXPECT_EQ(vm_->EditY(), kept.Y) << c.Name;
    EXPECT_EQ(vm_->EditWidth(), kept.Width) << c.Name;
    EXPECT_EQ(vm_->EditHeight(), kept.Height) << c.Name;
    EXPECT_EQ(vm_->EditFontSize(), kept.FontSize) << c.Name;
    EXPECT_TRUE(WasRaised("EditX") && WasRaised("EditFontSize")) << c.Name;
  }
  EXPECT_FALSE(vm_->ErrorMessage().has_value());
  // The size is what the cases left behind: 16 from width 3 and 20 from height 20.5.
  EXPECT_EQ(vm_->SelectedOverlayPosition(), "X " + std::to_string(SelectedRect().X) + ", Y 100, 16 \u00D7 20");
}

TEST_F(MainViewModelOverlaysTest, ColoursAreCheckedByTheEngineAndSwatchesKeepTheAlpha) {
  vm_->AddTextOverlay();
  vm_->SetEditColor("#12");
  ui_->RunPending();
  ASSERT_TRUE(vm_->ErrorMessage().has_value());
  EXPECT_NE(vm_->ErrorMessage()->find("Overlay " + vm_->SelectedOverlay()->Id()), std::string::npos)
      << *vm_->ErrorMessage();
  // The refused colour is dropped from the editor, which goes back to the overlay's own white.
  EXPECT_EQ(vm_->EditColor(), "#FFFFFF");

  vm_->SetEditColor(" #80ffffff ");
  ui_->RunPending();
  EXPECT_EQ(Selected().Color, "#80FFFFFF");
  // A swatch brings only red, green and blue, so the leading 80 of the current colour is kept: 80,
  // then 12, AB, 05.
  vm_->ChooseEditColor(0x12, 0xAB, 0x05);
  ui_->RunPending();
  EXPECT_EQ(Selected().Color, "#8012AB05");
  EXPECT_EQ(vm_->EditColor(), "#8012AB05");

  vm_->SetEditColor("#FFFFFF");
  ui_->RunPending();
  // With no alpha in the current colour none is added, and each part is padded to two digits: 1,
  // 2, 3 gives 010203.
  vm_->ChooseEditColor(1, 2, 3);
  ui_->RunPending();
  EXPECT_EQ(Selected().Color, "#010203");
}

TEST_F(MainViewModelOverlaysTest, NewTextRefitsTheBoxAndRebuildsTheListKeepingTheSelection) {
  vm_->AddTextOverlay();
  vm_->AddTextOverlay();
  const std::string id = vm_->SelectedOverlay()->Id();
  const auto oldRow = vm_->SelectedOverlay();
  vm_->SetEditText("A much longer line of text");
  ui_->RunPending();
  // The engine measures the expected size itself, so the test holds whatever width the font gives
  // on this machine.
  const Result<TextExtent> measured = engine_->MeasureText("A much longer line of text", "Segoe UI", 48);
  ASSERT_TRUE(measured.Ok());
  EXPECT_EQ(Selected().Width, measured.Value().Width);
  EXPECT_EQ(Selected().Height, measured.Value().Height);
  ASSERT_TRUE(vm_->SelectedOverlay());
  EXPECT_NE(vm_->SelectedOverlay(), oldRow);
  EXPECT_EQ(vm_->SelectedOverlay()->Id(), id);
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Text: A much longer line of text");
  ASSERT_EQ(vm_->Overlays()->Count(), 2u);
  EXPECT_EQ(vm_->EditText(), "A much longer line of text");
}

TEST_F(MainViewModelOverlaysTest, ARefusedShowSwitchSnapsBack) {
  vm_->AddTextOverlay();
  const auto row = vm_->Overlays()->Items().at(0);
  row->SetVisible(false);
  EXPECT_FALSE(row->Visible());
  EXPECT_FALSE(engine_->Overlays().at(0).Visible);

  // Removing the overlay directly in the engine leaves the row with an id that no longer exists
  // there, so the next switch is refused.
  ASSERT_TRUE(engine_->RemoveOverlay(row->Id()).Ok());
  std::vector<std::string> announced;
  row->SubscribePropertyChanged(
      [&](Observable&, const PropertyChangedEventArgs& args) { announced.emplace_back(args.PropertyName); });
  row->SetVisible(true);
  EXPECT_FALSE(row->Visible());
  // Announced though the value is still false, so that a switch already flipped on screen can read
  // it again.
  EXPECT_EQ(announced, std::vector<std::string>{"Visible"});
  EXPECT_EQ(vm_->ErrorMessage(), "No Overlay " + row->Id() + ".");
}

TEST_F(MainViewModelOverlaysTest, MovesAndCornerDragsReachTheOutputFeed) {
  AddWhitePicture(folder_ / "pictures" / "square.png", 64);
  TickFeed();
  EXPECT_TRUE(IsWhite(Luma(130, 130)));

  vm_->BeginDrag();
  // The drag is measured on a 960 by 540 preview, half the frame each way, so offsets double: 100
  // + 2 * 100 = 300 and 100 + 2 * 50 = 200.
  vm_->DragSelectedOverlay(DragHandle::Move, 100, 50, 960, 540);
  vm_->EndDrag();
  EXPECT_EQ(SelectedRect(), (PixelRect{300, 200, 64, 64}));
  TickFeed();
  EXPECT_TRUE(IsBlack(Luma(130, 130)));
  EXPECT_TRUE(IsWhite(Luma(330, 230)));

  vm_->BeginDrag();
  vm_->DragSelectedOverlay(DragHandle::BottomRight, 32, 32, 960, 540);
  vm_->EndDrag();
  EXPECT_EQ(SelectedRect(), (PixelRect{300, 200, 128, 128}));
  TickFeed();
  EXPECT_TRUE(IsWhite(Luma(420, 320)));

  // With the last argument true one nudge moves ten pixels, 300 to 290.
  EXPECT_TRUE(vm_->NudgeSelectedOverlay(-1, 0, true));
  EXPECT_EQ(SelectedRect().X, 290);
  vm_->SetSelectedOverlay(nullptr);
  EXPECT_FALSE(vm_->NudgeSelectedOverlay(1, 0, false));
}

TEST_F(MainViewModelOverlaysTest, ResizeStepsApplyAtMostEvery33MsAndTheDragSavesOnce) {
  AddWhitePicture(folder_ / "pictures" / "square.png", 64);
  const std::filesystem::path settings = folder_ / "settings.json";
  std::filesystem::remove(settings);

  vm_->BeginDrag();
  std::vector<std::int64_t> appliedAt;
  std::int32_t width = SelectedRect().Width;
  for (int step = 1; step <= 20; ++step) {
    // The clock counts in 100 ns units, so a step is 10 ms and the 330'000 below is 33 ms.
    clock_->Advance(100'000);
    // The offset counts from the start of the drag: twenty steps end at 64 + 20 = 84, not at 64
    // plus their sum.
    vm_->DragSelectedOverlay(DragHandle::BottomRight, step, 0, 1920, 1080);
    if (SelectedRect().Width != width) {
      width = SelectedRect().Width;
      appliedAt.push_back(clock_->UtcNow());
    }
  }
  ASSERT_GE(appliedAt.size(), 4u);
  EXPECT_LE(appliedAt.size(), 7u);
  for (std::size_t i = 1; i < appliedAt.size(); ++i) EXPECT_GE(appliedAt[i] - appliedAt[i - 1], 330'000);
  EXPECT_FALSE(std::filesystem::exists(settings));

  // Ending the drag applies the final offset even if the last step came too soon, and only now are
  // the settings written.
  vm_->EndDrag();
  EXPECT_EQ(SelectedRect().Width, 84);
  ASSERT_TRUE(std::filesystem::exists(settings));
  EXPECT_NE(ReadText(settings).find("\"width\": 84"), std::string::npos);
  vm_->EndDrag();
}

TEST_F(MainViewModelOverlaysTest, DeletingClearsTheSelectionAndAddingAPictureSelectsIt) {
  vm_->AddTextOverlay();
  AddWhitePicture(folder_ / "pictures" / "logo.png", 20);
  ASSERT_EQ(vm_->Overlays()->Count(), 2u);
  EXPECT_EQ(vm_->SelectedOverlay()->Title(), "Image: logo.png");
  EXPECT_EQ(vm_->SelectedOverlay(), vm_->Overlays()->Items().at(1));
  vm_->DeleteSelectedOverlay();
  EXPECT_EQ(vm_->SelectedOverlay(), nullptr);
  EXPECT_EQ(vm_->Overlays()->Count(), 1u);
  EXPECT_FALSE(vm_->HasSelectedOverlay());
  EXPECT_EQ(vm_->SelectedOverlayPosition(), "");
  // Deleting the overlay leaves its picture file alone.
  EXPECT_TRUE(std::filesystem::exists(folder_ / "pictures" / "logo.png"));

  Run(vm_->AddImageOverlayAsync(folder_ / "pictures" / "missing.png"));
  EXPECT_TRUE(vm_->ErrorMessage().has_value());
}

}  // namespace
}  // namespace pelmorant::testing
