// The Overlays tab over the real engine on a flat dark camera: the selection box and its drags and
// keys on the preview (their outcome probed in the Output Feed), strokes on a drawing, the pet
// menus, the side panel's sections and the colour rows, driven by pointer and key events.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QKeyEvent>
#include <QQuickItem>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/Conv.h"
#include "Pelmorant.App/windows/ColourRows.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "Pelmorant.App/windows/PreviewCanvas.h"
#include "engine/camera/EngineTestKit.h"
#include "model/ink/InkColor.h"
#include "model/ink/ScreenInk.h"
#include "support/HoldableImaging.h"
#include "support/ScopedEnvironment.h"
#include "support/StillWriter.h"
#include "support/TestPets.h"

namespace pelmorant {
namespace {

using testing::RunEventsUntil;

// Tests start with OnOverlays and then work in three coordinate systems. Overlay rectangles are in
// output pixels of 1920x1080, OnSurface turns them into places on the preview, and SceneOf turns
// those into window points for the events. TickFeed and Luma read the composed result back, so a
// test can check the picture and not just the view model.
class OverlaysTabTest : public testing::MainWindowScene {
 protected:
  // The view model attached, on the flat camera, with the real imaging service, on the Overlays tab.
  MainViewModel& OnOverlays() {
    MainViewModel& vm = Attached();
    // The source has to be known to the host under its name before the view model can change to
    // it.
    host_->AddLiveSource("Flat", [this] { return flat_; });
    Run(vm.ChangeLiveSourceAsync("Flat"));
    vm.SetPhotoImaging(imaging_);
    // TickFeed and Luma read through this view, so they work after OnOverlays has run and not
    // before.
    feed_ = std::make_unique<testing::FeedView>(cameraEngine_->FeedName());
    Click("RailOverlays");
    Window().grabWindow();
    return vm;
  }

  // A white square picture added at (100, 100) and selected.
  void AddWhitePicture(int side = 64) {
    const std::filesystem::path path = folder_ / "pictures" / "square.png";
    std::filesystem::create_directories(path.parent_path());
    // Four bytes of 255 per pixel make opaque white; a side of 64 takes 64 x 64 x 4 = 16384 bytes.
    // The cast comes first so that the product is worked out in std::size_t.
    testing::WritePng(path, side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 255));
    Run(vm_->AddImageOverlayAsync(path));
    // Reports the view model's own message when adding fails, which says more than a wrong
    // rectangle later on.
    ASSERT_FALSE(vm_->ErrorMessage().has_value()) << *vm_->ErrorMessage();
    Settle();
  }
  // Without a selection this is an empty rectangle, so a comparison fails with a readable message
  // instead of an exception.
  PixelRect SelectedRect() const { return vm_->SelectedOverlayRect().value_or(PixelRect{}); }

  // A frame arrives and the engine composes it into the Output Feed, which is read back.
  void TickFeed() {
    // The order matters: the frame is sent, the clock moves on, and then the tick composes. The
    // result has to read as fresh at the clock's new time, so Luma afterwards sees this tick and
    // not an older frame.
    flat_->Send();
    clocks_.Advance(333'333);
    cameraEngine_->RunTick();
    Settle();
    ASSERT_EQ(feed_->Read(clocks_.UtcNow()).Status, FrameReadStatus::Fresh);
  }
  // A fresh frame shows on the preview, for the pictures.
  void ShowFreshFrame() {
    TickFeed();
    // The state text covers the preview while no fresh frame is shown, so its going away tells
    // that the frame has arrived there.
    EXPECT_TRUE(RunEventsUntil([&] { return !Shows("FeedStateText"); }));
  }
  // NV12 begins with the brightness plane, one byte per pixel, row after row. The pixel (130, 130)
  // is thus byte 130 x kNv12Width + 130. It needs a TickFeed before it.
  int Luma(int x, int y) const { return feed_->Frame()[static_cast<std::size_t>(y) * kNv12Width + x]; }

  // Read anew at each call, so OnSurface stays right after the window is resized.
  QSizeF Surface() const { return Item("PreviewSurface")->size(); }
  // Output pixels on the preview surface.
  QPointF OnSurface(double x, double y) const {
    // On a surface of 960x540 the output point (100, 100) lies at (50, 50).
    return QPointF(x * Surface().width() / 1920, y * Surface().height() / 1080);
  }
  QPointF SceneOf(QPointF onSurface) const { return Item("PreviewSurface")->mapToScene(onSurface); }
  // The element's place on the preview surface.
  QRectF PlaceOf(const char* name) const {
    QQuickItem* item = Item(name);
    // A method that returns a value cannot stop with a fatal assertion, so a missing element is
    // reported here and an empty rectangle is returned.
    EXPECT_NE(item, nullptr) << name;
    if (!item) return {};
    return QRectF(item->mapToItem(Item("PreviewSurface"), QPointF()), item->size());
  }

  // `button` is the one whose change caused the event and `held` the ones down after it. That is
  // why a move names no button but a held one, and a release names its button with none held.
  void Pointer(QEvent::Type type, QPointF onSurface, Qt::MouseButton button, Qt::MouseButtons held) const {
    const QPointF at = SceneOf(onSurface);
    QMouseEvent event(type, at, Window().mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &event);
  }
  void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton) const {
    Window().grabWindow();  // lays out what changed since the last frame
    Pointer(QEvent::MouseButtonPress, at, button, button);
  }
  void MoveHeld(QPointF at, Qt::MouseButton button = Qt::LeftButton) const {
    Pointer(QEvent::MouseMove, at, Qt::NoButton, button);
  }
  void Release(QPointF at, Qt::MouseButton button = Qt::LeftButton) const {
    Pointer(QEvent::MouseButtonRelease, at, button, Qt::NoButton);
    Settle();
  }
  // Presses at `from` on the surface, moves there in four steps to `to` and releases.
  void Drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) const {
    Press(from, button);
    // From (132, 132) to (332, 232) the moves go to (182, 157), (232, 182), (282, 207) and (332,
    // 232). The last one is already at `to`, so the release itself adds no further movement.
    for (int step = 1; step <= 4; ++step) MoveHeld(from + (to - from) * step / 4, button);
    Release(to, button);
  }

  // The key sent to the window's focused element; true when an element took it.
  bool KeyTaken(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&Window(), &press);
    // Read from the press, because the release is an event of its own with its own accepted flag.
    const bool taken = press.isAccepted();
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&Window(), &release);
    Settle();
    return taken;
  }
  void FocusPreview() const {
    // The preview's keys work while this frame has the focus. Clicking a button or adding an
    // overlay may move the focus, so tests call this again before sending keys.
    Item("PreviewFrame")->forceActiveFocus();
    ASSERT_TRUE(Focused("PreviewFrame"));
  }

  // The element's place on the surface is `expected`, but for rounding.
  void ExpectPlace(const char* name, const QRectF& expected) const {
    const QRectF place = PlaceOf(name);
    EXPECT_NEAR(place.x(), expected.x(), 1e-6) << name;
    EXPECT_NEAR(place.y(), expected.y(), 1e-6) << name;
    EXPECT_NEAR(place.width(), expected.width(), 1e-6) << name;
    EXPECT_NEAR(place.height(), expected.height(), 1e-6) << name;
  }

  PreviewCanvas& Canvas() const { return window_->Canvas(); }
  std::string AccessibleName(const QString& name) const {
    // An element without an accessible object gives an empty name, which fails the comparison in
    // the test instead of crashing.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window_->Element(name));
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "";
  }
  // A popup's object by name (a menu is no element of the window until it opens).
  QObject* Popup(const char* name) const { return Window().findChild<QObject*>(QString::fromLatin1(name)); }

  // A flat dark picture, against which a white overlay stands out: tests take a brightness above
  // 200 as the overlay and below 30 as the bare camera.
  std::shared_ptr<testing::FlatLiveSource> flat_ = std::make_shared<testing::FlatLiveSource>(16);
  std::unique_ptr<testing::FeedView> feed_;
  // Hold() makes the imaging work wait until Release(), so a test can look at the moment between
  // the end of a stroke and the finished drawing.
  std::shared_ptr<testing::HoldableImaging> imaging_ = std::make_shared<testing::HoldableImaging>(*pool_, *ui_);
  // Points the home and configuration folders into the test's own folder for as long as the
  // fixture lives. The user's real files stay out of the tests, and the Videos folder can be
  // prepared.
  testing::ScopedEnvironment home_{{"HOME", folder_.Path().string()},
                                   {"XDG_CONFIG_HOME", (folder_ / ".config").string()}};
};

// ---- The selection box ----

TEST_F(OverlaysTabTest, ATinyOverlayShowsATwoByTwoBoxWithTheHandlesCentredOnItsCorners) {
  MainViewModel& vm = OnOverlays();
  AddWhitePicture();
  vm.ApplyRect({960, 540, 1, 1}, true);
  ASSERT_EQ(SelectedRect(), (PixelRect{960, 540, 1, 1}));
  Settle();
  ASSERT_TRUE(Shows("SelectionBox"));
  // One output pixel is the surface's width / 1920 on the preview, less than the box's least size
  // of 2. The box is then larger than the overlay it stands for.
  const QPointF topLeft = OnSurface(960, 540);
  const QPointF bottomRight = OnSurface(961, 541);
  ASSERT_LT(bottomRight.x() - topLeft.x(), 2) << "smaller than the box's least size on the preview";
  ExpectPlace("SelectionBox", QRectF(topLeft, QSizeF(2, 2)));
  const struct {
    const char* Handle;
    QPointF Centre;
  } handles[] = {{"SelectionHandleTopLeft", topLeft},
                 {"SelectionHandleTopRight", {bottomRight.x(), topLeft.y()}},
                 {"SelectionHandleBottomLeft", {topLeft.x(), bottomRight.y()}},
                 {"SelectionHandleBottomRight", bottomRight}};
  for (const auto& handle : handles) {
    EXPECT_TRUE(Shows(handle.Handle)) << handle.Handle;
    const QPointF centre = PlaceOf(handle.Handle).center();
    EXPECT_NEAR(centre.x(), handle.Centre.x(), 1e-6) << handle.Handle;
    EXPECT_NEAR(centre.y(), handle.Centre.y(), 1e-6) << handle.Handle;
  }
}

TEST_F(OverlaysTabTest, TheBoxHidesOnAnotherTabAndFollowsTheOverlayWhenTheWindowIsResized) {
  OnOverlays();
  AddWhitePicture();
  ASSERT_TRUE(Shows("SelectionBox"));
  Click("RailCamera");
  EXPECT_FALSE(Shows("SelectionBox"));
  EXPECT_FALSE(Shows("SelectionHandleTopLeft"));
  Click("RailOverlays");
  EXPECT_TRUE(Shows("SelectionBox"));

  const double before = Surface().width();
  Window().resize(Window().width() + 300, Window().height() + 200);
  // A frame is rendered on each try, because the surface takes its new size when the window is
  // laid out and not in resize() itself.
  ASSERT_TRUE(RunEventsUntil([&] {
    Window().grabWindow();
    return Surface().width() > before;
  }));
  // OnSurface uses the new size, so the same 64-pixel overlay, from 100 to 164, has to appear at
  // the new scale.
  ExpectPlace("SelectionBox", QRectF(OnSurface(100, 100), OnSurface(164, 164)));
}

TEST_F(OverlaysTabTest, ARightPressDragsNothingWhileLeftDragsOfTheBoxAndACornerReachTheOutputFeed) {
  OnOverlays();
  AddWhitePicture();
  TickFeed();
  // The picture covers 100 to 164 in both directions, so (130, 130) lies well inside and away from
  // its edges.
  EXPECT_GT(Luma(130, 130), 200);

  // The same path as the left drag below, so the button is the one difference between moving and
  // not moving.
  Drag(OnSurface(132, 132), OnSurface(332, 232), Qt::RightButton);
  EXPECT_EQ(SelectedRect(), (PixelRect{100, 100, 64, 64})) << "no drag";

  // The pointer goes 200 right and 100 down from inside the box, so the overlay moves from (100,
  // 100) to (300, 200) and keeps its size.
  Drag(OnSurface(132, 132), OnSurface(332, 232));
  EXPECT_EQ(SelectedRect(), (PixelRect{300, 200, 64, 64}));
  EXPECT_TRUE(Focused("PreviewFrame")) << "the arrows work next";
  TickFeed();
  // The old place shows the dark camera again, so the overlay was moved in the output and not
  // drawn twice.
  EXPECT_LT(Luma(130, 130), 30);
  EXPECT_GT(Luma(330, 230), 200);

  // Starts on the bottom right corner, 300 + 64 and 200 + 64, and pulls it 64 each way. The top
  // left corner stays and the size grows from 64 to 128.
  Drag(OnSurface(364, 264), OnSurface(428, 328));
  EXPECT_EQ(SelectedRect(), (PixelRect{300, 200, 128, 128}));
  TickFeed();
  // The point lies outside the old edge at (364, 264) and inside the new one at (428, 328), so it
  // is white just when the enlarged size reaches the output.
  EXPECT_GT(Luma(420, 320), 200);
}

TEST_F(OverlaysTabTest, ArrowsWithoutASelectionAreNotTakenAndShiftRightTakesTheLargeStep) {
  OnOverlays();
  FocusPreview();
  // A key that the preview does not take is left to other elements, so without a selection the
  // arrow must not be swallowed.
  EXPECT_FALSE(KeyTaken(Qt::Key_Right));
  AddWhitePicture();
  FocusPreview();
  // With Shift the step is 10 pixels, from 100 to 110. The plain Up below moves by 1, from 100 to
  // 99.
  EXPECT_TRUE(KeyTaken(Qt::Key_Right, Qt::ShiftModifier));
  EXPECT_EQ(SelectedRect(), (PixelRect{110, 100, 64, 64}));
  EXPECT_TRUE(KeyTaken(Qt::Key_Up));
  EXPECT_EQ(SelectedRect(), (PixelRect{110, 99, 64, 64}));
  EXPECT_FALSE(KeyTaken(Qt::Key_A));
  EXPECT_FALSE(KeyTaken(Qt::Key_Escape)) << "no drawing to end";
}

// ---- Drawing ----

TEST_F(OverlaysTabTest, TheMiddleButtonDrawsNothingAndAPenStrokeShowsItsLineUntilItIsDrawn) {
  MainViewModel& vm = OnOverlays();
  Click("DrawOverlayButton");
  ASSERT_TRUE(vm.IsDrawingOverlay());
  EXPECT_TRUE(Focused("PreviewFrame")) << "Escape reaches the preview";
  ASSERT_TRUE(Shows("DrawCanvas"));

  Press(OnSurface(400, 400), Qt::MiddleButton);
  MoveHeld(OnSurface(500, 400), Qt::MiddleButton);
  // Checked while the middle button is still held, as the release would clear a stroke and hide
  // the mistake.
  EXPECT_TRUE(Canvas().Stroke().empty());
  Release(OnSurface(500, 400), Qt::MiddleButton);
  EXPECT_FALSE(vm.CanUndoOverlayStroke());

  vm.SetDrawColorIndex(static_cast<std::int32_t>(InkColor::Blue));
  // Held before the stroke begins, so that the drawing cannot finish between the release of the
  // button and the checks on the line.
  imaging_->Hold();
  Press(OnSurface(400, 400));
  MoveHeld(OnSurface(500, 400));
  EXPECT_EQ(Canvas().StrokePoints().size(), 2);
  EXPECT_EQ(Canvas().StrokeColor(), ArgbBrush(ScreenInk::Argb(InkColor::Blue)));
  // The pen's width is in output pixels and is scaled like a place: a pen of 8 on a surface 960
  // wide is shown 4 wide.
  EXPECT_DOUBLE_EQ(Canvas().StrokeWidth(), Surface().width() * vm.DrawPenWidth() / 1920);
  ShowFreshFrame();
  Picture("overlays-tab-drawing");
  Release(OnSurface(500, 400));
  ASSERT_TRUE(RunEventsUntil([&] { return imaging_->Waiting(); }));
  EXPECT_EQ(Canvas().StrokePoints().size(), 2) << "the line stays while the drawing is made";
  imaging_->Release();
  // The line may go once the finished drawing has taken its place, so both are awaited together.
  ASSERT_TRUE(RunEventsUntil([&] { return vm.CanUndoOverlayStroke() && Canvas().StrokePoints().empty(); }));
}

TEST_F(OverlaysTabTest, ARightStrokeErasesWithoutALineAndRepeatedPointsAreLeftOut) {
  MainViewModel& vm = OnOverlays();
  Click("DrawOverlayButton");
  Press(OnSurface(400, 400));
  MoveHeld(OnSurface(400, 400));
  MoveHeld(OnSurface(400, 400));
  // The press sets the first point, and two moves to the same place leave the count at one.
  EXPECT_EQ(Canvas().Stroke().size(), 1u) << "a move to the same point adds none";
  MoveHeld(OnSurface(600, 400));
  Release(OnSurface(600, 400));
  ASSERT_TRUE(RunEventsUntil([&] { return vm.CanUndoOverlayStroke(); }));

  // The eraser runs down x = 500 from 300 to 500 and crosses the line at y = 400. Neither of its
  // two points touches the line, so the erasing has to follow the way between them.
  Press(OnSurface(500, 300), Qt::RightButton);
  MoveHeld(OnSurface(500, 500), Qt::RightButton);
  // Stroke holds the points that are being collected, and StrokePoints the line to show. The
  // eraser fills the first and leaves the second empty.
  EXPECT_EQ(Canvas().Stroke().size(), 2u);
  EXPECT_TRUE(Canvas().StrokePoints().empty()) << "the eraser draws no line";
  Release(OnSurface(500, 500), Qt::RightButton);
  EXPECT_TRUE(RunEventsUntil([&] { return !vm.CanUndoOverlayStroke(); })) << "the stroke was erased";
  EXPECT_TRUE(Canvas().StrokePoints().empty());
}

TEST_F(OverlaysTabTest, ASecondStrokeBegunWhileTheFirstIsAddedKeepsItsLine) {
  MainViewModel& vm = OnOverlays();
  Click("DrawOverlayButton");
  imaging_->Hold();
  // The drag includes the release, so the first stroke is already waiting in the held imaging when
  // the second one begins.
  Drag(OnSurface(300, 300), OnSurface(500, 300));
  ASSERT_TRUE(RunEventsUntil([&] { return imaging_->Waiting(); }));
  Press(OnSurface(300, 600));
  MoveHeld(OnSurface(500, 600));
  // Remembered to compare with later. The end of the first stroke must neither clear nor change
  // these points.
  const QList<QPointF> second = Canvas().StrokePoints();
  ASSERT_EQ(second.size(), 2);
  imaging_->Release();
  // Waits until the first stroke is really in the drawing; a check before that would prove nothing
  // about its end.
  ASSERT_TRUE(RunEventsUntil([&] { return !imaging_->Waiting() && vm.CanUndoOverlayStroke(); }));
  Settle();
  EXPECT_EQ(Canvas().StrokePoints(), second) << "the first stroke's end leaves the second's line";
  Release(OnSurface(500, 600));
  EXPECT_TRUE(RunEventsUntil([&] { return Canvas().StrokePoints().empty(); }));
}

TEST_F(OverlaysTabTest, EscapeEndsDrawingOnlyWhileDrawing) {
  MainViewModel& vm = OnOverlays();
  Click("DrawOverlayButton");
  ASSERT_TRUE(vm.IsDrawingOverlay());
  EXPECT_TRUE(Shows("DrawingBanner"));
  EXPECT_TRUE(KeyTaken(Qt::Key_Escape));
  EXPECT_FALSE(vm.IsDrawingOverlay());
  EXPECT_FALSE(Shows("DrawCanvas"));
  // The same key is left alone once drawing has ended, so that it can serve another element.
  EXPECT_FALSE(KeyTaken(Qt::Key_Escape));

  Click("DrawOverlayButton");
  ASSERT_TRUE(vm.IsDrawingOverlay());
  Click("RailCamera");
  EXPECT_FALSE(vm.IsDrawingOverlay()) << "another tab leaves drawing";
}

// ---- Pets ----

TEST_F(OverlaysTabTest, WithoutStarterPetsTheMenuHoldsOneDisabledLineAlsoWhenOpenedTwice) {
  OnOverlays();
  QObject* menu = Popup("AddPetMenu");
  ASSERT_NE(menu, nullptr);
  // The second opening shows that the menu's lines are replaced and not added to those of the
  // first.
  for (int opening = 0; opening < 2; ++opening) {
    Click("AddPetButton");
    // The menu is ready when "opened" is true, which comes after it first becomes visible.
    ASSERT_TRUE(RunEventsUntil([&] { return menu->property("opened").toBool(); })) << opening;
    EXPECT_EQ(menu->property("count").toInt(), 1) << opening;
    EXPECT_EQ(Read("AddPet", "text").toString(), "No starter pets were installed with Pelmorant");
    EXPECT_FALSE(Read("AddPet", "enabled").toBool());
    QMetaObject::invokeMethod(menu, "close");
    // Waits until the menu is gone, or the next click would meet one that is still closing.
    ASSERT_TRUE(RunEventsUntil([&] { return !menu->property("visible").toBool(); }));
  }
}

TEST_F(OverlaysTabTest, ARightTapOnThePetOpensItsActionsAndOnlyThoseWithAHotkeyShowIt) {
  MainViewModel& vm = OnOverlays();
  // Written before the menu is opened, as the click below has to find the pet. The five actions
  // give one more than those near the top, so the end of the list is covered as well.
  testing::WritePet(folder_ / "program" / "pets" / "cat", {{"wave"}, {"jump"}, {"sit"}, {"roll"}, {"walkLeft"}});
  Click("AddPetButton");
  ASSERT_TRUE(RunEventsUntil([&] { return Shows("AddPetcat"); }));
  EXPECT_EQ(Read("AddPetcat", "text").toString(), "Cat");
  Click("AddPetcat");
  // Being selected is not enough: the button is enabled again when the adding has ended, and the
  // test goes on after both.
  ASSERT_TRUE(RunEventsUntil([&] { return vm.IsPetSelected() && Read("AddPetButton", "enabled").toBool(); }));
  Window().grabWindow();
  EXPECT_TRUE(Shows("PetPanel"));
  EXPECT_TRUE(Shows("PetActionButtonwave"));

  const QPointF middle = PlaceOf("SelectionBox").center();
  // Press and release at one point make a tap; the rectangle checked at the end shows that it was
  // not taken as a drag.
  Press(middle, Qt::RightButton);
  Release(middle, Qt::RightButton);
  QObject* menu = Popup("PetActionMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(RunEventsUntil([&] { return menu->property("opened").toBool(); }));
  EXPECT_EQ(menu->property("count").toInt(), 5);
  // The first action shows a hotkey. The fifth, walkLeft, has none, so its text is empty and its
  // element is hidden.
  EXPECT_EQ(Read("PetActionShortcutwave", "text").toString(), "Ctrl+Alt+Shift+1");
  EXPECT_EQ(Read("PetActionShortcutwalkLeft", "text").toString(), "");
  EXPECT_FALSE(Shows("PetActionShortcutwalkLeft"));
  EXPECT_EQ(SelectedRect().X, 100) << "the right tap dragged nothing";
}

// ---- The side panel ----

TEST_F(OverlaysTabTest, TheSectionsFollowTheSelectedOverlaysKind) {
  MainViewModel& vm = OnOverlays();
  for (const char* panel : {"SelectedOverlayPanel", "PetPanel", "OverlayTextBox", "TextPanel"}) {
    EXPECT_FALSE(Shows(panel)) << panel << " without a selection";
  }
  AddWhitePicture();
  EXPECT_TRUE(Shows("SelectedOverlayPanel"));
  for (const char* panel : {"PetPanel", "OverlayTextBox", "TextPanel"}) EXPECT_FALSE(Shows(panel)) << panel;
  // Adding the text selects it in place of the picture, so the sections have to change without a
  // click on a row.
  Click("AddTextOverlayButton");
  ASSERT_TRUE(vm.IsTextOverlaySelected());
  for (const char* panel : {"SelectedOverlayPanel", "OverlayTextBox", "TextPanel"}) EXPECT_TRUE(Shows(panel)) << panel;
  EXPECT_FALSE(Shows("PetPanel"));
  vm.SetEditText("Hello from the Overlays tab");
  ShowFreshFrame();
  Picture("overlays-tab-text-selected");
}

TEST_F(OverlaysTabTest, TheTextBoxWritesTheTextWhenItLosesTheFocus) {
  MainViewModel& vm = OnOverlays();
  Click("AddTextOverlayButton");
  const std::string before = vm.EditText();
  Item("OverlayTextBox")->forceActiveFocus();
  Item("OverlayTextBox")->setProperty("text", QStringLiteral("Back in five"));
  Settle();
  EXPECT_EQ(vm.EditText(), before) << "not while typing";
  // Moving the focus to the preview is what makes the box write its text. The property set above
  // changed just what the box shows.
  FocusPreview();
  Settle();
  EXPECT_EQ(vm.EditText(), "Back in five");
  EXPECT_EQ(vm.SelectedOverlayModel().value_or(Overlay{}).Text, "Back in five");
}

TEST_F(OverlaysTabTest, TheNumberBoxesAndTheOpacitySliderWriteOnEveryChange) {
  MainViewModel& vm = OnOverlays();
  AddWhitePicture();
  QQuickItem* x = Item("OverlayXBox");
  // Calling increase() from code changes the value but does not emit valueModified, which a
  // SpinBox emits for the user's own changes. The test emits it so that the change is written.
  QMetaObject::invokeMethod(x, "increase");
  QMetaObject::invokeMethod(x, "valueModified");
  Settle();
  EXPECT_EQ(SelectedRect(), (PixelRect{101, 100, 64, 64}));
  QQuickItem* opacity = Item("OpacitySlider");
  opacity->setProperty("value", 40);
  // A slider's "moved" likewise comes from the user's dragging, so it is emitted here after the
  // value is set.
  QMetaObject::invokeMethod(opacity, "moved");
  Settle();
  // The slider counts in percent and the overlay from 0 to 1, so 40 becomes 0.4. Reading the
  // slider again below shows that the way back gives 40.
  EXPECT_DOUBLE_EQ(vm.SelectedOverlayModel().value_or(Overlay{}).Opacity, 0.4);
  EXPECT_DOUBLE_EQ(Read("OpacitySlider", "value").toDouble(), 40);
}

TEST_F(OverlaysTabTest, RowsAreNamedAndSpaceOnAFocusedRowTurnsItsOverlayOverWhicheverIsSelected) {
  MainViewModel& vm = OnOverlays();
  Click("AddTextOverlayButton");
  AddWhitePicture();
  ASSERT_EQ(vm.Overlays()->Items().size(), 2u);
  // The text was added first and is item 0, while the picture added after it is the selected one.
  // The row under test is thus not the selected row.
  const std::shared_ptr<OverlayItemViewModel> text = vm.Overlays()->Items()[0];
  ASSERT_NE(text, vm.SelectedOverlay());
  const QString row = QStringLiteral("OverlayRow") + QString::fromStdString(text->Title());
  // The rows are laid out with this frame, and their names contain the overlay's title, so they
  // can be looked up afterwards.
  Window().grabWindow();
  EXPECT_EQ(AccessibleName(QStringLiteral("OverlayShown") + QString::fromStdString(text->Title())),
            "Show " + text->Title());
  window_->Element(row)->forceActiveFocus();
  ASSERT_TRUE(text->Visible());
  // Space has to act on the row with the focus. If it acted on the selection, the picture would
  // change and the text stay visible.
  EXPECT_TRUE(KeyTaken(Qt::Key_Space));
  EXPECT_FALSE(text->Visible());
  EXPECT_TRUE(KeyTaken(Qt::Key_Space));
  EXPECT_TRUE(text->Visible());
  EXPECT_NE(text, vm.SelectedOverlay()) << "the selection stays";
}

TEST_F(OverlaysTabTest, AddPictureStartsInTheVideosFolderWithTheEightPictureTypes) {
  MainViewModel& vm = OnOverlays();
  const std::filesystem::path picture = folder_ / "Videos" / "logo.png";
  // The folder has to exist before the button is clicked, so that the picker can start in it. It
  // is found through the HOME value that the fixture sets.
  std::filesystem::create_directories(picture.parent_path());
  testing::WritePng(picture, 32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 255));
  Click("AddPictureOverlayButton");
  QObject* picker = OpenPicker();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), (folder_ / "Videos").string());
  EXPECT_TRUE(picker->property("nameFilters").toStringList().join(";").contains(
      "*.png *.jpg *.jpeg *.bmp *.gif *.webp *.tif *.tiff"));
  // Chooses the file through the picker's properties and accepts it, which runs the same handler
  // as a user's choice.
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString(picture.string())));
  QMetaObject::invokeMethod(picker, "accept");
  ASSERT_TRUE(RunEventsUntil([&] { return vm.HasSelectedOverlay(); }));
  EXPECT_EQ(vm.Overlays()->Items().size(), 1u);
}

// ---- Colours ----

class OverlaysTabColourTest : public OverlaysTabTest {
 protected:
  // A text overlay selected whose colour is `colour`.
  MainViewModel& WithText(const std::string& colour) {
    MainViewModel& vm = OnOverlays();
    Click("AddTextOverlayButton");
    vm.SetEditColor(colour);
    Settle();
    EXPECT_EQ(vm.EditColor(), colour);
    Window().grabWindow();
    return vm;
  }
  void OpenColourPicker() {
    Click("TextColourRowMore");
    // Escape goes to the focused element, so the flyout is ready for the tests once its hex box
    // has the focus.
    ASSERT_TRUE(RunEventsUntil([&] { return Focused("TextColourRowHex"); }));
  }
  void Pick(const char* colour) {
    // Sets the colour on the picker itself, so the change passes through the row's bindings to the
    // overlay.
    Item("TextColourRowPicker")->setProperty("color", QColor(QString::fromLatin1(colour)));
    Settle();
  }
};

TEST_F(OverlaysTabColourTest, EscapeAfterPickingPutsBackTheExactText) {
  MainViewModel& vm = WithText("#80123456");
  OpenColourPicker();
  Pick("#00FF00");
  // The first two digits are the alpha: #80123456 is alpha 80 with colour 123456. Picking 00FF00
  // replaces the colour part and gives #8000FF00.
  EXPECT_EQ(vm.EditColor(), "#8000FF00") << "the overlay changes at once, keeping its alpha";
  Pick("#0000FF");
  EXPECT_EQ(vm.EditColor(), "#800000FF");
  EXPECT_TRUE(KeyTaken(Qt::Key_Escape));
  // Two picks came in between, so this is the text from before the picker opened and not the one
  // before the last pick.
  EXPECT_EQ(vm.EditColor(), "#80123456");
}

TEST_F(OverlaysTabColourTest, ANormalCloseKeepsTheLastPick) {
  MainViewModel& vm = WithText("#123456");
  OpenColourPicker();
  Pick("#00FF00");
  Click("PageTitle");  // a press outside the flyout closes it
  ASSERT_TRUE(RunEventsUntil([&] { return !Shows("TextColourRowHex"); }));
  EXPECT_EQ(vm.EditColor(), "#00FF00");
  // A later cancelled picking goes back to this colour, not the first one.
  OpenColourPicker();
  // The picker was opened anew on #00FF00, so that is the colour to go back to when this pick is
  // cancelled.
  Pick("#FF00FF");
  EXPECT_TRUE(KeyTaken(Qt::Key_Escape));
  EXPECT_EQ(vm.EditColor(), "#00FF00");
}

TEST_F(OverlaysTabColourTest, AColourOutsideTheInkPaletteShowsOneRingedRecentSwatchUntilRedIsChosen) {
  MainViewModel& vm = WithText("#123456");
  ASSERT_TRUE(Shows("TextColourRowRecent123456"));
  EXPECT_TRUE(Read("TextColourRowRecent123456", "ringed").toBool());
  EXPECT_FALSE(Read("TextColourRowRed", "ringed").toBool());
  EXPECT_EQ(window_->Colours().TextRecent().size(), 1);
  // Red belongs to the palette and has its own swatch, so the recent one is no longer needed and
  // the ring moves to red.
  Click("TextColourRowRed");
  EXPECT_EQ(vm.EditColor(), "#FF1E1E");
  Window().grabWindow();
  EXPECT_FALSE(Shows("TextColourRowRecent123456"));
  EXPECT_TRUE(window_->Colours().TextRecent().isEmpty());
  EXPECT_TRUE(Read("TextColourRowRed", "ringed").toBool());
}

TEST_F(OverlaysTabColourTest, TheDrawingRowChoosesTheInkIndex) {
  MainViewModel& vm = OnOverlays();
  Click("DrawOverlayButton");
  Window().grabWindow();
  // Red is index 0 and is ringed before anything was chosen, so the click on cyan makes a real
  // change.
  EXPECT_TRUE(Read("DrawColourRowRed", "ringed").toBool());
  Click("DrawColourRowCyan");
  EXPECT_EQ(vm.DrawColorIndex(), static_cast<std::int32_t>(InkColor::Cyan));
  EXPECT_TRUE(Read("DrawColourRowCyan", "ringed").toBool());
}

TEST(ColourRowsTest, InkIndexOfNoneOfAColourOutsideThePaletteAndOfRedIsZero) {
  const struct {
    QVariant Colour;
    std::int32_t Index;
  } cases[] = {{QVariant(), 0},
               {QVariant::fromValue(nullptr), 0},
               {QColor("#123456"), 0},
               {ColourRows::InkColour(0), 0},
               {ColourRows::InkColour(static_cast<std::int32_t>(InkColor::Blue)), 3},
               {ColourRows::InkColour(static_cast<std::int32_t>(InkColor::Grey)), 11}};
  // Index 0 means red and is also the answer for no value, a null pointer and a colour outside the
  // palette. A caller cannot tell these apart by the index.
  for (const auto& c : cases) EXPECT_EQ(ColourRows::InkIndex(c.Colour), c.Index) << c.Colour.toString().toStdString();
}

}  // namespace
}  // namespace pelmorant
