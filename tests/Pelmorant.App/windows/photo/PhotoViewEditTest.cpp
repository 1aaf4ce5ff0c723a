/*
 * Sends mouse, wheel, touch and key events to the photo editor's window and checks previews,
 * selection, crop, undo steps, dialogs and dropped files. Open shows a 400 x 200 picture at the
 * test's scale, and At turns picture points into window points, so one test body works at every
 * scale. Checks in the middle of a drag read the preview elements or the current state, while
 * checks after it read layers and undo steps. The ruler, key and drop tests use the same fixture
 * under alias names, which makes them separate suites with scales of their own.
 */
#include <gtest/gtest.h>

#include <QtGui/qtestsupport_gui.h>
#include <QtTest/qtesttouch.h>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QQuickItem>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "Pelmorant.App/controls/AppDialog.h"
#include "Pelmorant.App/windows/photo/PhotoOptionsView.h"
#include "Pelmorant.App/windows/photo/PhotoView.h"
#include "Pelmorant.App/windows/photo/PhotoViewScene.h"
#include "engine/photo/PhotoMarkPainter.h"
#include "support/Files.h"
#include "support/ScopedEnvironment.h"

namespace pelmorant::testing {
namespace {

// Editing on the canvas at a scale: points are given in picture pixels and sent as the mouse
// over the picture's input layer at that scale.
class PhotoViewEditTest : public PhotoViewScene, public ::testing::WithParamInterface<double> {
 protected:
  void Open() {
    // Dialogs over the window are made by the window's own engine.
    QQmlEngine::setContextForObject(&window_, engine_.rootContext());
    photo_->SetMarkRenderer(std::make_shared<PhotoMarkPainter>());
    AttachWith(400, 200);
    // The zoom is given in percent, so a scale of 0.5 is asked for as 50.
    photo_->ZoomToPercentValue(Scale() * 100);
    Settle();
    // The geometry checks multiply picture lengths by this scale, so they mean something only if
    // the view has taken it exactly.
    ASSERT_DOUBLE_EQ(view_->Scale(), Scale());
  }
  double Scale() const { return GetParam(); }

  // The window point over the picture point (x, y).
  QPointF At(double x, double y) const { return Item("CropLayer")->mapToScene(QPointF(x, y) * Scale()); }

  void Send(QEvent::Type type, QPointF scene, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The changed button and the held buttons are separate in Qt: a move has no changed button but
    // still holds the left one, and a release names the left one while nothing is held any more.
    QMouseEvent event(type, scene, window_.mapToGlobal(scene), button, held, modifiers);
    QCoreApplication::sendEvent(&window_, &event);
  }
  void Press(QPointF scene, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Send(QEvent::MouseButtonPress, scene, Qt::LeftButton, Qt::LeftButton, modifiers);
  }
  void MoveTo(QPointF scene) { Send(QEvent::MouseMove, scene, Qt::NoButton, Qt::LeftButton); }
  void Release(QPointF scene) { Send(QEvent::MouseButtonRelease, scene, Qt::LeftButton, Qt::NoButton); }
  void Drag(QPointF from, QPointF to) {
    // The move goes by way of the middle, so the tool sees a path and not just its two ends.
    Press(from);
    MoveTo((from + to) / 2);
    MoveTo(to);
    Release(to);
  }
  // The pointer's grab taken away mid-drag, as a window system does.
  void LoseCapture() {
    // The item that has the grab learns that it lost it and never gets a release, so the drag has
    // to be ended by that notice alone.
    if (QQuickItem* grabber = window_.mouseGrabberItem()) grabber->ungrabMouse();
  }
  void Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(&window_, &event);
  }
  // Sends the key down to the window; whether anything took it.
  bool KeyTaken(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
    // Asks the view's event filter directly. True means that the view used the key; on false the
    // event goes no further, so a test of what another item does with a key has to use Key. The
    // filter is called through QObject, where the method is public.
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    event.setAccepted(false);
    QObject& filter = *view_;
    return filter.eventFilter(&window_, &event);
  }
  // Counts the layers of the current state, which includes previews that are not committed yet.
  std::size_t Layers() const { return photo_->Current() ? photo_->Current()->Pasted->size() : 0; }
  // Counts by undoing everything, so the edits are gone afterwards and it has to be a test's last
  // check.
  int UndoSteps() {
    int steps = 0;
    while (photo_->Undo()) ++steps;
    return steps;
  }
  QVariantList PreviewPoints() const { return Item("StrokePreview")->property("points").toList(); }
  void Focus() { Item("CropLayer")->forceActiveFocus(); }
};

// ---- Tools and their previews ----

TEST_P(PhotoViewEditTest, APenStrokeShowsItsPathAndBecomesOneStep) {
  Open();
  photo_->SetTool(PhotoTool::Pen);
  Press(At(20, 20));
  MoveTo(At(40, 30));
  MoveTo(At(60, 20));
  EXPECT_TRUE(Shows("StrokePreview"));
  // The press gives the first point and each of the two moves adds one.
  EXPECT_EQ(PreviewPoints().size(), 3);
  // Preview points are in view units: picture column 60 is at 30 for scale 0.5 and at 120 for
  // scale 2.
  EXPECT_NEAR(PreviewPoints().last().toPointF().x(), 60 * Scale(), 1e-6);
  EXPECT_TRUE(view_->Dragging());
  Picture(Scale() < 1 ? "photoedit-pen-half" : "photoedit-pen-double");
  Release(At(80, 40));
  EXPECT_FALSE(Shows("StrokePreview"));
  EXPECT_FALSE(view_->Dragging());
  EXPECT_EQ(Layers(), 1u);
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_P(PhotoViewEditTest, ShiftMidDragWithoutAMoveSwitchesTheStrokePreview) {
  Open();
  photo_->SetTool(PhotoTool::Pen);
  Press(At(20, 20));
  MoveTo(At(40, 40));
  MoveTo(At(60, 20));
  ASSERT_EQ(PreviewPoints().size(), 3);
  // No mouse event follows, so the preview has to be worked out again from the last pointer
  // position when the key itself arrives.
  Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  ASSERT_EQ(PreviewPoints().size(), 2) << "a straight line from the start";
  EXPECT_NEAR(PreviewPoints().first().toPointF().x(), 20 * Scale(), 1e-6);
  Key(QEvent::KeyRelease, Qt::Key_Shift);
  // All three points are back, so the straight line only replaced the preview and the collected
  // path was kept.
  EXPECT_EQ(PreviewPoints().size(), 3) << "the freehand path again";
  Release(At(60, 20));
}

struct ShapeCase {
  PhotoTool Tool;
  const char* Preview;
};

TEST_P(PhotoViewEditTest, ShapePreviewsGrowByTheirStrokeAndShiftMakesASquare) {
  Open();
  const double s = Scale();
  // Side by side, so that the second press does not pick up the first shape.
  double left = 20;
  for (const ShapeCase& shape :
       {ShapeCase{PhotoTool::Rectangle, "RectanglePreview"}, ShapeCase{PhotoTool::Ellipse, "EllipsePreview"}}) {
    photo_->SetTool(shape.Tool);
    Press(At(left, 20));
    MoveTo(At(left + 80, 60));
    const double t = Item(shape.Preview)->property("thickness").toDouble();
    // The stroke scales with the picture but never gets thinner than one view unit, so that it can
    // still be seen when zoomed out.
    EXPECT_DOUBLE_EQ(t, std::max(1.0, photo_->ShapeThickness() * s)) << shape.Preview;
    EXPECT_TRUE(Shows(shape.Preview));
    const QRectF free = Geometry(shape.Preview);
    // The outline is centred on the dragged edge, so the item reaches half a stroke beyond it on
    // each side. At scale 2 the first drag starts at 40 and is 160 wide, which gives x = 40 - t /
    // 2 and a width of 160 + t.
    EXPECT_NEAR(free.x(), left * s - t / 2, 1e-6) << shape.Preview;
    EXPECT_NEAR(free.width(), 80 * s + t, 1e-6) << shape.Preview;
    EXPECT_NEAR(free.height(), 40 * s + t, 1e-6) << shape.Preview;
    Picture(s < 1 ? "photoedit-shape-half" : "photoedit-shape-double");
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    const QRectF square = Geometry(shape.Preview);
    EXPECT_NEAR(square.width(), square.height(), 1e-6) << shape.Preview;
    // Shift is let go before the release, so the drag ends as a free shape again.
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    Release(At(left + 80, 60));
    EXPECT_FALSE(Shows(shape.Preview));
    left += 200;
  }
  EXPECT_EQ(Layers(), 2u);
}

TEST_P(PhotoViewEditTest, AHighlighterPreviewsAtFortyPercentAndAnArrowAlwaysStraight) {
  Open();
  photo_->SetTool(PhotoTool::Highlighter);
  Press(At(20, 20));
  MoveTo(At(40, 40));
  EXPECT_DOUBLE_EQ(Item("StrokePreview")->opacity(), 0.4);
  Release(At(40, 40));
  photo_->SetTool(PhotoTool::Arrow);
  Press(At(200, 100));
  MoveTo(At(220, 120));
  MoveTo(At(240, 110));
  EXPECT_DOUBLE_EQ(Item("StrokePreview")->opacity(), 1.0);
  // Three pointer positions came in, but a straight arrow needs only its start and the latest one.
  EXPECT_EQ(PreviewPoints().size(), 2);
  // The style changes in the middle of the drag, and the next move already draws with it; the
  // curve is then shown as 17 points along it.
  photo_->SetArrowStyle(ArrowStyle::Curved);
  MoveTo(At(250, 110));
  EXPECT_EQ(PreviewPoints().size(), 17) << "a curved arrow's preview";
  Picture(Scale() < 1 ? "photoedit-arrow-half" : "photoedit-arrow-double");
  Release(At(250, 110));
}

TEST_P(PhotoViewEditTest, TheBlurPreviewSpansTheDragAndTheCalloutPreviewIsALine) {
  Open();
  const double s = Scale();
  photo_->SetTool(PhotoTool::Blur);
  Press(At(80, 60));
  // The drag runs up and to the left, so the rectangle has to be turned round: from (80, 60) to
  // (20, 30) it starts at (20, 30) and is 60 x 30.
  MoveTo(At(20, 30));
  EXPECT_TRUE(Shows("BlurPreview"));
  EXPECT_EQ(Geometry("BlurPreview"), QRectF(20 * s, 30 * s, 60 * s, 30 * s));
  Picture(s < 1 ? "photoedit-blur-half" : "photoedit-blur-double");
  // Without a release the blur is dropped and not applied, so there is nothing to undo.
  LoseCapture();
  EXPECT_FALSE(Shows("BlurPreview"));
  EXPECT_FALSE(photo_->CanUndo()) << "a cancelled blur leaves the picture";

  photo_->SetTool(PhotoTool::Callout);
  Press(At(30, 60));
  MoveTo(At(90, 20));
  EXPECT_TRUE(Shows("CalloutPreview"));
  EXPECT_EQ(Item("CalloutPreview")->property("to").toPointF(), QPointF(90 * s, 20 * s));
  Release(At(90, 20));
  EXPECT_FALSE(Shows("CalloutPreview"));
  EXPECT_EQ(Layers(), 1u);
}

TEST_P(PhotoViewEditTest, AnEraserDragIsOneStepAndALostCaptureDropsIt) {
  Open();
  photo_->SetTool(PhotoTool::Pen);
  Drag(At(20, 40), At(120, 40));
  ASSERT_EQ(Layers(), 1u);
  photo_->SetTool(PhotoTool::Eraser);
  // The stroke is level at row 40 and the eraser comes down column 70, so it meets the stroke
  // halfway through the drag.
  Press(At(70, 10));
  MoveTo(At(70, 40));
  MoveTo(At(70, 70));
  EXPECT_EQ(Layers(), 0u) << "previewed";
  LoseCapture();
  EXPECT_EQ(Layers(), 1u) << "the erasing is dropped";
  Drag(At(70, 10), At(70, 70));
  EXPECT_EQ(Layers(), 0u);
  // Several moves of one eraser drag make a single step, and the drag that lost its capture has
  // left none.
  EXPECT_EQ(UndoSteps(), 2) << "the stroke and one erasing";
}

// ---- The crop and the marquee ----

TEST_P(PhotoViewEditTest, ADragInsideAnUncroppedPictureDrawsAMarqueeAndACroppedOneMovesTheCrop) {
  Open();
  const double s = Scale();
  // Without a smaller crop there is nothing to move inside the picture, so the same gesture draws
  // a selection frame. It belongs to no edit and leaves no undo step.
  Press(At(60, 50));
  MoveTo(At(120, 90));
  EXPECT_TRUE(Shows("Marquee"));
  EXPECT_EQ(Geometry("Marquee"), QRectF(60 * s, 50 * s, 60 * s, 40 * s));
  Picture(s < 1 ? "photoedit-marquee-half" : "photoedit-marquee-double");
  Release(At(120, 90));
  EXPECT_FALSE(Shows("Marquee"));
  EXPECT_FALSE(photo_->CanUndo());

  photo_->Edit([](const PhotoFrame& frame) {
    PhotoFrame cropped = frame;
    cropped.Crop = PhotoRect{40, 20, 200, 100};
    return cropped;
  });
  Press(At(100, 60));
  MoveTo(At(110, 70));
  MoveTo(At(120, 80));
  EXPECT_FALSE(Shows("Marquee"));
  // The pointer went from (100, 60) to (120, 80), so the crop's corner moves by 20 both ways, from
  // (40, 20) to (60, 40).
  EXPECT_EQ(photo_->Current()->Frame.Crop.X, 60);
  EXPECT_EQ(photo_->Current()->Frame.Crop.Y, 40);
  Release(At(120, 80));
  EXPECT_EQ(UndoSteps(), 2) << "the crop and its move";
}

TEST_P(PhotoViewEditTest, ACornerIsGrabbedFromOutsideAndALostCaptureKeepsTheDraggedCrop) {
  Open();
  photo_->Edit([](const PhotoFrame& frame) {
    PhotoFrame cropped = frame;
    cropped.Crop = PhotoRect{40, 20, 200, 100};
    return cropped;
  });
  const double s = Scale();
  // 10 view units beyond the bottom-right corner.
  const QPointF corner = At(240, 120) + QPointF(10, 10);
  Press(corner);
  // The distance is given in view units for 20 and 10 picture pixels, so the crop shrinks to 180 x
  // 90. The 10 units between pointer and corner are kept, or the corner would have jumped to the
  // pointer.
  MoveTo(corner - QPointF(20 * s, 10 * s));
  EXPECT_NEAR(photo_->Current()->Frame.Crop.Width, 180, 1e-6);
  EXPECT_NEAR(photo_->Current()->Frame.Crop.Height, 90, 1e-6);
  LoseCapture();
  EXPECT_FALSE(view_->Dragging());
  // Unlike a blur or an eraser drag, a crop drag that loses the pointer is committed as it stands.
  EXPECT_NEAR(photo_->Committed()->Frame.Crop.Width, 180, 1e-6);
  EXPECT_EQ(UndoSteps(), 2);
}

// ---- Selection and the layer handles ----

TEST_P(PhotoViewEditTest, CtrlClickTogglesAGroupMovesAndAClickOnAMemberSelectsItAlone) {
  Open();
  const std::string key = photo_->SelectedItem()->Key;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(photo_->AddPasted(key, PhotoPixels(std::vector<std::uint8_t>(40 * 20 * 4, 255), 40, 20)));
    // Side by side: 50 pixels apart.
    const PastedPose pose = *photo_->SelectedPastedPose();
    // Puts the layer's centre at column 40, 90 or 140 on row 60. The layers are 40 wide, which
    // leaves 10 columns between neighbours, so each click hits just one.
    photo_->PreviewPasted(pose.Moved(50.0 * i - pose.X + 40, 60 - pose.Y));
    // PreviewPasted changes only the current state; pushing that state makes the new place a step.
    photo_->Push(photo_->Current());
  }
  Settle();
  // A newly added layer is selected, so the selection is emptied first and the three Ctrl clicks
  // alone build the group.
  photo_->ClearPastedSelection();
  for (int i = 0; i < 3; ++i) {
    Press(At(40 + 50 * i, 60), Qt::ControlModifier);
    Release(At(40 + 50 * i, 60));
  }
  ASSERT_EQ(photo_->SelectedIds().size(), 3u);
  Settle();
  Picture(Scale() < 1 ? "photoedit-group-half" : "photoedit-group-double");
  Press(At(40, 60), Qt::ControlModifier);
  Release(At(40, 60));
  EXPECT_EQ(photo_->SelectedIds().size(), 2u) << "toggled off";
  // A group move survives a lost capture.
  const std::vector<PastedPose> before = photo_->GroupPoses();
  // The first layer has left the group; this press hits the one at column 90, and the one at 140
  // has to move along.
  Press(At(90, 60));
  MoveTo(At(100, 70));
  MoveTo(At(110, 80));
  LoseCapture();
  const std::vector<PastedPose> after = photo_->GroupPoses();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NEAR(after[0].X - before[0].X, 20, 1e-6);
  EXPECT_NEAR(after[0].Y - before[0].Y, 20, 1e-6);
  // A click on a member, moving no more than 8 view units, selects just that layer.
  const QPointF member = At(110 + 50, 80);
  Press(member);
  MoveTo(member + QPointF(8, 8));
  Release(member + QPointF(8, 8));
  EXPECT_EQ(photo_->SelectedIds().size(), 1u);
}

TEST_P(PhotoViewEditTest, TheSelectedLayerMovesResizesAndTurnsByItsHandles) {
  Open();
  ASSERT_TRUE(
      photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(std::vector<std::uint8_t>(80 * 40 * 4, 255), 80, 40)));
  Settle();
  const double s = Scale();
  // The pose's X and Y are the layer's centre, which is why they serve as the point to press.
  const PastedPose start = *photo_->SelectedPastedPose();
  Picture(s < 1 ? "photoedit-handles-half" : "photoedit-handles-double");
  // The move: press inside, drag by (10, 5) pixels.
  const QPointF inside = At(start.X, start.Y);
  Press(inside);
  MoveTo(inside + QPointF(5 * s, 2 * s));
  MoveTo(inside + QPointF(10 * s, 5 * s));
  Release(inside + QPointF(10 * s, 5 * s));
  PastedPose pose = *photo_->SelectedPastedPose();
  EXPECT_NEAR(pose.X, start.X + 10, 1e-6);
  EXPECT_NEAR(pose.Y, start.Y + 5, 1e-6);
  // The resize: the bottom-right corner outwards; a picture keeps no shape without Shift.
  const PhotoPoint corner = pose.Corner(PastedHandle::BottomRight);
  Press(At(corner.X, corner.Y));
  // 20 columns out but only 2 rows down tells the two behaviours apart: a kept 2 to 1 shape would
  // add 10 rows for 20 columns, and the height is checked to grow by less than that.
  MoveTo(At(corner.X + 20, corner.Y + 2));
  Release(At(corner.X + 20, corner.Y + 2));
  const PastedPose resized = *photo_->SelectedPastedPose();
  EXPECT_GT(resized.Width, pose.Width + 10);
  EXPECT_LT(resized.Height, pose.Height + 10);
  // The turn: the rotate handle dragged to the right of the centre gives 90 degrees.
  Settle();
  // Read only after Settle, because the handle has to follow the resized layer first. Its geometry
  // is in the input layer's coordinates and is mapped to the window from there.
  const QRectF handle = Geometry("PastedRotateHandle");
  Press(Item("CropLayer")->mapToScene(handle.center()));
  // The target is level with the centre and to its right. An angle of 90 there means that angles
  // count clockwise from straight up.
  MoveTo(At(resized.X + 100, resized.Y));
  Release(At(resized.X + 100, resized.Y));
  EXPECT_NEAR(photo_->SelectedPastedPose()->Angle, 90, 1e-6);
  EXPECT_EQ(UndoSteps(), 4) << "the layer, its move, its resize and its turn";
}

// ---- The eyedropper, the wheel over a mark and touch ----

TEST_P(PhotoViewEditTest, TheEyedropperPicksOnceOnADoubleClickAndAPressBesideThePictureEndsIt) {
  Open();
  photo_->SetTool(PhotoTool::Text);
  ASSERT_TRUE(photo_->StartToolEyedropper());
  // The picture's left half is red: a double click picks once and reaches neither the tool nor
  // the text editor.
  const QPointF red = At(50, 50);
  Press(red);
  Release(red);
  // The first press already picks and ends the eyedropper, so the second half of the double click
  // arrives with only the text tool active.
  EXPECT_FALSE(photo_->IsEyedropperOn());
  EXPECT_EQ(photo_->TextInk().Hex(), "#FF0000");
  // A double click reaches a Qt window as a press, a release, another press, the double-click
  // event and a release; the test sends the same row.
  Press(red);
  Send(QEvent::MouseButtonDblClick, red, Qt::LeftButton, Qt::LeftButton);
  Release(red);
  EXPECT_EQ(Layers(), 0u) << "no text was placed";
  EXPECT_FALSE(photo_->CanUndo());

  ASSERT_TRUE(photo_->StartToolEyedropper());
  const QPointF beside = Item("Viewer")->mapToScene(QPointF(2, 2));
  // Makes sure that the point is really beside the picture at this scale; otherwise the press
  // would pick a colour.
  ASSERT_FALSE(QRectF(QPointF(), Item("PictureHost")->size()).contains(Item("PictureHost")->mapFromScene(beside)));
  Press(beside);
  Release(beside);
  EXPECT_FALSE(photo_->IsEyedropperOn());
  EXPECT_EQ(photo_->TextInk().Hex(), "#FF0000") << "nothing picked beside the picture";
}

TEST_P(PhotoViewEditTest, TheWheelOverTheSelectedNumberStepsItsSizeAndOverAnotherMarkScrolls) {
  Open();
  photo_->SetTool(PhotoTool::Number);
  Press(At(100, 100));
  Release(At(100, 100));
  ASSERT_EQ(Layers(), 1u);
  const auto wheel = [this](QPointF at) {
    // An angle of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent event(at, window_.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window_, &event);
  };
  const double before = photo_->SelectedPastedPose()->Width;
  wheel(At(100, 100));
  const double after = photo_->SelectedPastedPose()->Width;
  EXPECT_GT(after, before) << "one size step up";
  photo_->ClearPastedSelection();
  wheel(At(100, 100));
  // The pose can be read only for a selected layer, so the mark is selected again. The point is in
  // picture pixels, so a scrolled view does not matter.
  ASSERT_TRUE(photo_->SelectMarkAt(100, 100));
  EXPECT_DOUBLE_EQ(photo_->SelectedPastedPose()->Width, after) << "an unselected mark keeps its size";
}

TEST_P(PhotoViewEditTest, ANumberPlacedByAFingerIsTakenBackWhenASecondFingerPinches) {
  Open();
  photo_->SetTool(PhotoTool::Number);
  const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
  const QPoint a = At(60, 60).toPoint(), b = At(120, 60).toPoint();
  // The sequence object sends its event when it is destroyed at the end of the statement, so each
  // of these statements is one touch event.
  QTest::touchEvent(&window_, device.get()).press(0, a, &window_);
  ASSERT_EQ(Layers(), 1u) << "the first finger places a number";
  // The first finger is listed as unmoved, so the event holds two fingers at once, and this makes
  // it a pinch.
  QTest::touchEvent(&window_, device.get()).stationary(0).press(1, b, &window_);
  EXPECT_EQ(Layers(), 0u) << "the pinch takes it back";
  QTest::touchEvent(&window_, device.get()).release(0, a, &window_).release(1, b, &window_);
  Settle();
  // The number was withdrawn and not undone, so no step is left behind.
  EXPECT_FALSE(photo_->CanUndo());
}

// One scale reduces the picture and one enlarges it, so mixing up view units and picture pixels
// shows in at least one of them.
INSTANTIATE_TEST_SUITE_P(Scales, PhotoViewEditTest, ::testing::Values(0.5, 2.0));

// ---- The ruler ----

using PhotoViewRulerTest = PhotoViewEditTest;

TEST_P(PhotoViewRulerTest, TheRulerPreviewsWholeDegreesHalvesToEvenAndAReleaseIsOneStep) {
  Open();
  // 12.5 gives 12 and 13.5 gives 14, both halves going to the even degree; -7.4 gives the nearer
  // -7.
  for (const auto& [value, angle] : {std::pair{12.5, 12}, std::pair{13.5, 14}, std::pair{-7.4, -7}}) {
    view_->OnRulerChanged(value);
    EXPECT_EQ(photo_->Current()->Frame.Angle, angle) << value;
  }
  // Three values were previewed without a step; only the release commits the last one.
  EXPECT_FALSE(photo_->CanUndo());
  view_->OnRulerReleased();
  EXPECT_EQ(photo_->Committed()->Frame.Angle, -7);
  Settle();
  // The ruler ends on the committed whole degree and not on the -7.4 it was last given.
  EXPECT_DOUBLE_EQ(Item("Ruler")->property("value").toDouble(), -7);
  view_->OnRulerDoubleTapped();
  EXPECT_EQ(photo_->Committed()->Frame.Angle, 0);
  // The release at -7 and the double tap back to 0 are one step each.
  EXPECT_EQ(UndoSteps(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, PhotoViewRulerTest, ::testing::Values(1.0));

// ---- Keys ----

using PhotoViewKeyTest = PhotoViewEditTest;

TEST_P(PhotoViewKeyTest, CtrlZGoesToAFocusedTextBoxAndOtherwiseUndoes) {
  Open();
  // Gives the picture one step, so that it shows whether Ctrl+Z reached the editor or was left to
  // the text box.
  photo_->RotateLeft();
  Focus();
  // A click on the zoom readout opens its text box and moves the focus there.
  view_->OnZoomReadoutClick();
  ASSERT_TRUE(Item("ZoomEdit")->hasActiveFocus());
  // Not taken means that the key goes on to the text box, which has an undo of its own; the
  // rotation stays.
  EXPECT_FALSE(KeyTaken(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_TRUE(photo_->CanUndo());
  Focus();
  EXPECT_TRUE(KeyTaken(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(photo_->CanUndo());
  // Ctrl+Y brings the undone rotation back.
  EXPECT_TRUE(KeyTaken(Qt::Key_Y, Qt::ControlModifier));
  EXPECT_TRUE(photo_->CanUndo());
}

TEST_P(PhotoViewKeyTest, ALetterChoosesItsToolOnlyWhenItIsTheCanvassOwn) {
  Open();
  Focus();
  // A held key sends repeats, which must not choose a tool again and again; the same letter
  // pressed afresh is taken below.
  EXPECT_FALSE(KeyTaken(Qt::Key_P, Qt::NoModifier, true)) << "a repeat";
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
  EXPECT_FALSE(KeyTaken(Qt::Key_P, Qt::ControlModifier));
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
  EXPECT_TRUE(KeyTaken(Qt::Key_P));
  EXPECT_EQ(photo_->Tool(), PhotoTool::Pen);
  // During a drag letters do nothing.
  Press(At(20, 20));
  MoveTo(At(30, 30));
  EXPECT_FALSE(KeyTaken(Qt::Key_R));
  EXPECT_EQ(photo_->Tool(), PhotoTool::Pen);
  Release(At(30, 30));
  Item("AspectBox")->forceActiveFocus();
  EXPECT_FALSE(KeyTaken(Qt::Key_R)) << "a combo box takes letters";
  Focus();
  QObject* menu = root_->findChild<QObject*>(QStringLiteral("AlignMenu"));
  ASSERT_NE(menu, nullptr);
  QMetaObject::invokeMethod(menu, "open");
  ASSERT_TRUE(RunEventsUntil([menu] { return menu->property("opened").toBool(); }));
  // The focus goes back to the canvas while the menu is open, so the open menu is the only reason
  // left to refuse the letter.
  Focus();
  EXPECT_FALSE(KeyTaken(Qt::Key_R)) << "an open menu takes letters";
  QMetaObject::invokeMethod(menu, "close");
  // Waits until the menu is no longer visible, because closing may take a moment after the call.
  ASSERT_TRUE(RunEventsUntil([menu] { return !menu->property("visible").toBool(); }));
  Focus();
  EXPECT_TRUE(KeyTaken(Qt::Key_I));
  EXPECT_TRUE(photo_->IsEyedropperOn());
}

TEST_P(PhotoViewKeyTest, EscapeCancelsAStrokeThenTheToolAndIsLeftAloneWithNothingToEscape) {
  Open();
  Focus();
  // With no tool and no drag the key is not used up, so that others can still act on it.
  EXPECT_FALSE(KeyTaken(Qt::Key_Escape));
  photo_->SetTool(PhotoTool::Pen);
  Press(At(20, 20));
  MoveTo(At(30, 30));
  // The first Escape drops only the stroke. The tool stays chosen until the second one, so a slip
  // does not cost the user the tool.
  EXPECT_TRUE(KeyTaken(Qt::Key_Escape));
  EXPECT_FALSE(Shows("StrokePreview"));
  EXPECT_EQ(photo_->Tool(), PhotoTool::Pen);
  // The button is still down after the cancel; its release must not finish the stroke that was
  // dropped.
  Release(At(30, 30));
  EXPECT_EQ(Layers(), 0u) << "the cancelled stroke places nothing";
  EXPECT_TRUE(KeyTaken(Qt::Key_Escape));
  EXPECT_EQ(photo_->Tool(), PhotoTool::None);
}

// Shows the dialog until it closes.
void ShowDialog(AppDialog& dialog) {
  // The coroutine holds a reference to the dialog, so the caller has to keep the dialog alive
  // until it has closed. The chosen button is not looked at.
  StartDetached(
      [](AppDialog& shown) -> Task<> {
        Task<AppDialogButton> showing = shown.ShowAsync();
        co_await std::move(showing);
      }(dialog),
      [](std::exception_ptr) {});
}

TEST_P(PhotoViewKeyTest, DeleteRemovesTheSelectedLayersAndWithADialogOpenKeysAreTheDialogs) {
  Open();
  ASSERT_TRUE(
      photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(std::vector<std::uint8_t>(40 * 20 * 4, 255), 40, 20)));
  Focus();
  std::unique_ptr<AppDialog> dialog =
      AppDialog::Create(window_, ui_, "Title", "Text", "OK", AppDialogButton::Close, "Cancel");
  ShowDialog(*dialog);
  ASSERT_TRUE(RunEventsUntil([&] { return dialog->IsOpen(); }));
  // The new layer is selected and there is a step to undo, so each of these keys would do
  // something if the dialog were not open.
  EXPECT_FALSE(KeyTaken(Qt::Key_Z, Qt::ControlModifier));
  EXPECT_FALSE(KeyTaken(Qt::Key_Escape));
  EXPECT_FALSE(KeyTaken(Qt::Key_Delete));
  EXPECT_EQ(Layers(), 1u);
  // A strip entry's Delete while the dialog shows says to close it first.
  view_->OnDeleteClick(0);
  WaitForPendingWork();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "Close the open dialog first, then delete picture.png again.");
  // Unlike KeyTaken, this sends a real event to the window, so it reaches the dialog and closes
  // it.
  Key(QEvent::KeyPress, Qt::Key_Escape);
  ASSERT_TRUE(RunEventsUntil([&] { return !dialog->IsOpen(); }));
  Focus();
  EXPECT_TRUE(KeyTaken(Qt::Key_Delete));
  EXPECT_EQ(Layers(), 0u);
}

TEST_P(PhotoViewKeyTest, TheStripShowsEachPicturesThumbnailAt144Rows) {
  Open();
  QQuickItem* thumbnail = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    QQuickItem* entry = nullptr;
    // The list makes its entries when it needs them and returns null before that, so the lookup is
    // repeated until the entry and its image are ready.
    QMetaObject::invokeMethod(Item("Strip"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
    thumbnail = entry ? entry->property("contentItem").value<QQuickItem*>() : nullptr;
    return thumbnail && thumbnail->property("status").toInt() == 1;  // Image.Ready
  })) << (thumbnail ? thumbnail->property("status").toInt() : -1)
      << " " << (thumbnail ? thumbnail->property("source").toString().toStdString() : "");
  EXPECT_TRUE(thumbnail->property("source").toUrl().toString().startsWith("image://photothumbnail/file/"));
  // 400 * 144 / 200 gives 288 columns.
  EXPECT_EQ(thumbnail->implicitWidth(), 288) << "the 400 x 200 picture at 144 rows";
  EXPECT_EQ(thumbnail->implicitHeight(), 144);
}

TEST_P(PhotoViewKeyTest, DeleteOnAStripEntryAsksAboutThatPictureAndEnterChoosesCancel) {
  Open();
  QQuickItem* strip = Item("Strip");
  strip->forceActiveFocus();
  ASSERT_EQ(strip->property("currentIndex").toInt(), 0) << "the strip follows the selected picture";
  EXPECT_TRUE(KeyTaken(Qt::Key_Delete));
  // A popup's item lies in the window's overlay; the popup is the item's parent object.
  QObject* shown = nullptr;
  const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    // Qt puts a popup's content into an item of its own class, so the walk goes by class names and
    // steps from the item to its parent. Only a dialog that has finished opening counts, since
    // keys sent earlier might miss it.
    QObject* popup = item->inherits("QQuickPopupItem") ? item->parent() : nullptr;
    if (popup && popup->inherits("QQuickDialog") && popup->property("opened").toBool()) shown = popup;
    for (QQuickItem* child : item->childItems()) find(child);
  };
  ASSERT_TRUE(RunEventsUntil([&] {
    find(window_.contentItem());
    return shown != nullptr;
  })) << (errors_.empty() ? "" : errors_[0]);
  EXPECT_EQ(shown->property("title").toString(), "Delete picture.png?");
  EXPECT_EQ(shown->property("primaryText").toString(), "Delete");
  // Enter presses the default button. For a deletion this is Cancel, so a hasty Enter must leave
  // both the open picture and its file.
  Key(QEvent::KeyPress, Qt::Key_Return);
  WaitForPendingWork();
  EXPECT_TRUE(photo_->HasPicture()) << "Cancel keeps the picture";
  EXPECT_TRUE(std::filesystem::exists(folder_ / "picture.png"));
}

INSTANTIATE_TEST_SUITE_P(Scales, PhotoViewKeyTest, ::testing::Values(1.0));

// ---- Dropped files ----

using PhotoViewDropTest = PhotoViewEditTest;

TEST_P(PhotoViewDropTest, FilesBesideThePictureOpenInOrderAndOneOnItBecomesALayer) {
  Open();
  const std::filesystem::path first = Picture("first.png", 60, 40);
  const std::filesystem::path second = Picture("second.png", 60, 40);
  std::filesystem::create_directory(folder_ / "folder");
  QMimeData data;
  // One drop mixes what can be opened with what cannot: a folder, a web address and two picture
  // files.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder_ / "folder").string())),
                QUrl(QStringLiteral("https://example.com/far.png")),
                QUrl::fromLocalFile(QString::fromStdString(first.string())),
                QUrl::fromLocalFile(QString::fromStdString(second.string()))});
  const QPointF beside = Item("ToolBar")->mapToScene(QPointF(2, 2));
  const auto drop = [&](QPointF at, const QMimeData& mime) {
    // Qt expects an enter and a move before a drop, and the move carries the answer whether the
    // data is wanted.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &move);
    const bool accepted = move.isAccepted();
    // The drop is sent even after a refusal, so the last case also shows that refused data changes
    // nothing.
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window_, &dropped);
    WaitForPendingWork();
    return accepted;
  };
  EXPECT_TRUE(drop(beside, data));
  EXPECT_EQ(photo_->SelectedItem()->Name, "second.png") << "opened last";
  // Only the web address is reported. The folder is passed over without a message and gets no
  // strip entry, as the count below shows.
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_[0], "far.png is not a file on this computer. Copy it to a folder first, then drop it.");
  std::vector<std::string> names;
  for (const auto& item : photo_->Strip()->Items()) names.push_back(item->Name);
  const auto firstAt = std::find(names.begin(), names.end(), "first.png");
  const auto secondAt = std::find(names.begin(), names.end(), "second.png");
  ASSERT_NE(firstAt, names.end());
  ASSERT_NE(secondAt, names.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), "folder"), 0);

  Settle();
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string()))});
  // The same kind of file becomes a layer here, because the place decides: over the tool bar it
  // opens, over the picture it is added to it.
  EXPECT_TRUE(drop(Item("CropLayer")->mapToScene(QPointF(5, 5)), one));
  EXPECT_EQ(Layers(), 1u) << "a layer of the open picture";

  QMimeData own;
  own.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string()))});
  // Only the marker differs from the accepted drop of the same file at this place, so it alone
  // causes the refusal.
  own.setData(QString::fromLatin1(PhotoOptionsView::kDragMarker), "1");
  EXPECT_FALSE(drop(beside, own)) << "the editor's own picture is refused at drag-over";
  EXPECT_EQ(Layers(), 1u);
}

// Qt's own picker (the offscreen platform offers no desktop one), in a home whose Pictures
// folder is "Photos" (user-dirs).
TEST_P(PhotoViewDropTest, OpenStartsInThePicturesFolderAndListsPicturesOfEitherCase) {
  const std::filesystem::path photos = folder_ / "home" / "Photos";
  std::filesystem::create_directories(photos);
  WriteText(folder_ / "config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Photos\"\n");
  WriteJpeg(photos / "A.JPG", 40, 30, 200, 40, 40);
  WriteText(photos / "notes.txt", "not a picture");
  // Both variables have to be set before the picker opens: the second leads to the user-dirs file,
  // and the first fills in the $HOME inside it.
  const ScopedEnvironment home{{"HOME", (folder_ / "home").string()},
                               {"XDG_CONFIG_HOME", (folder_ / "config").string()}};
  Open();
  view_->OnOpenClick();
  QObject* picker = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    // The picker is found by class name among the window's children, and only while visible, so a
    // dialog made but not shown yet is passed over.
    for (QObject* object : window_.findChildren<QObject*>()) {
      if (object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool()) picker = object;
    }
    return picker != nullptr;
  }));
  EXPECT_EQ(picker->property("currentFolder").toUrl().toLocalFile().toStdString(), photos.string());
  // What the picker's listing holds once it has read the folder with the picture filter.
  QStringList names;
  const auto listed = [&] {
    // The folder is read in the background and this runs on each poll, so the names are gathered
    // afresh every time.
    names.clear();
    for (QObject* object : picker->findChildren<QObject*>()) {
      if (!object->inherits("QQuickFolderListModel")) continue;
      for (int i = 0; i < object->property("count").toInt(); ++i) {
        QVariant name;
        QMetaObject::invokeMethod(object, "get", Q_RETURN_ARG(QVariant, name), Q_ARG(int, i),
                                  Q_ARG(QString, QStringLiteral("fileName")));
        names.push_back(name.toString());
      }
    }
    // The exact match shows two things: the upper-case extension passes the picture filter, and
    // notes.txt does not.
    return names == QStringList{QStringLiteral("A.JPG")};
  };
  EXPECT_TRUE(RunEventsUntil(listed)) << names.join(' ').toStdString();
  Picture("photoedit-picker");
  // The file is chosen by property and then accepted, so the test does not depend on where the
  // picker draws its rows.
  picker->setProperty("selectedFile", QUrl::fromLocalFile(QString::fromStdString((photos / "A.JPG").string())));
  QMetaObject::invokeMethod(picker, "accept");
  ASSERT_TRUE(RunEventsUntil([&] { return photo_->SelectedItem() && photo_->SelectedItem()->Name == "A.JPG"; }));
}

INSTANTIATE_TEST_SUITE_P(Scales, PhotoViewDropTest, ::testing::Values(1.0));

}  // namespace
}  // namespace pelmorant::testing
