/*
 * Drives the photo canvas as a user would and compares the QML items, pixels and scroll offsets
 * that result. A test attaches a picture through the shared scene, changes the photo model or
 * sends mouse, wheel or touch input, lets the scene settle, and then reads items by name. Settling
 * matters because pictures are rendered on a pool, which some tests hold and release to fix the
 * order of events. The last test writes straight into the property map behind the QML bindings and
 * checks which elements react.
 */
#include "Pelmorant.App/windows/photo/PhotoView.h"

#include <gtest/gtest.h>

#include <QtGui/qtestsupport_gui.h>
#include <QtTest/qtesttouch.h>
#include <QPointingDevice>
#include <QQmlPropertyMap>
#include <QSignalSpy>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>

#include "Pelmorant.App/controls/PhotoBitmapItem.h"
#include "Pelmorant.App/windows/photo/PhotoViewScene.h"
#include "model/photo/PastedPose.h"

namespace pelmorant::testing {
namespace {

using PhotoViewTest = PhotoViewScene;

// The canvas's picture point under a point of the viewer.
QPointF PictureAt(const PhotoView& view, QPointF inViewer) { return (inViewer - view.PictureOrigin()) / view.Scale(); }

// Attach is not called here, so the bindings have no photo to read and each control must show its
// fallback value: hidden, disabled, not running, or a fixed tip.
TEST_F(PhotoViewTest, BeforeAttachingTheBoundControlsTakeTheirFallbacks) {
  for (const char* hidden : {"PictureArea", "AiBusyPanel", "AiRetryPanel", "SelectionSeparator", "AlignButton",
                             "CropToSelectionButton", "BringToFrontButton", "SendToBackButton", "RemoveLayerButton"}) {
    EXPECT_FALSE(Shows(hidden)) << hidden;
  }
  for (const char* disabled : {"RotateLeftButton", "RotateRightButton", "FlipHorizontalButton", "FlipVerticalButton",
                               "AspectBox", "UndoButton", "RedoButton"}) {
    EXPECT_FALSE(Item(disabled)->isEnabled()) << disabled;
  }
  EXPECT_FALSE(Item("AiBusyRing")->property("running").toBool());
  EXPECT_TRUE(Shows("NoPicturePanel"));
  // The empty panel and the toolbar each have a snapshot button, and both must give the same tip.
  for (const char* button : {"EmptySnapshotButton", "SnapshotButton"}) {
    EXPECT_EQ(Item(button)->property("tip").toString(), "Take a Snapshot") << button;
  }
  EXPECT_EQ(Item("PhotoGrabTextButton")->property("tip").toString(), "Copy the text in a part of the screen");
  EXPECT_EQ(Item("ZoomInButton")->property("tip").toString(), "Zoom in (Ctrl+plus, or Ctrl+wheel)");
}

// Attaching without a picture is a state of its own: the bindings are live, yet both image items
// must hold a null picture and the empty text must come from the model.
TEST_F(PhotoViewTest, WithNoPictureTheHostIsCollapsedAndBothImagesAreEmpty) {
  Attach();
  EXPECT_FALSE(Shows("PictureArea"));
  EXPECT_FALSE(Item("PictureHost")->isVisible());
  EXPECT_TRUE(qobject_cast<PhotoBitmapItem*>(Item("PictureImage"))->Picture().isNull());
  EXPECT_TRUE(qobject_cast<PhotoBitmapItem*>(Item("OverviewPicture"))->Picture().isNull());
  EXPECT_FALSE(Shows("Overview"));
  EXPECT_EQ(Item("EmptyTextBlock")->property("text").toString().toStdString(), PhotoViewModel::EmptyText());
  Picture("photo-view-empty");
}

// The fit scale is the smaller of the two ratios after 50 units are taken from each side of the
// stage. A stage of 850 x 650 would give min(800 / 400, 600 / 200) = 2, so the host would be 800 x
// 400.
TEST_F(PhotoViewTest, ThePictureFitsTheStageLessFiftyAndShowsItsPixels) {
  AttachWith(400, 200);
  const QQuickItem* stage = Item("Stage");
  const double fit = std::min((stage->width() - 50) / 400, (stage->height() - 50) / 200);
  EXPECT_DOUBLE_EQ(photo_->FitScale(), fit);
  EXPECT_DOUBLE_EQ(view_->Scale(), fit);
  EXPECT_NEAR(Geometry("PictureHost").width(), 400 * fit, 1e-9);
  EXPECT_NEAR(Geometry("PictureHost").height(), 200 * fit, 1e-9);
  // Both images show the one bitmap.
  const auto* picture = qobject_cast<PhotoBitmapItem*>(Item("PictureImage"));
  const auto* overview = qobject_cast<PhotoBitmapItem*>(Item("OverviewPicture"));
  // Comparing the addresses of the pixels proves that the two items share one buffer. A deep copy
  // with equal pixels would fail, and constBits does not detach the image as bits could.
  EXPECT_EQ(picture->Picture().constBits(), overview->Picture().constBits());
  const QImage shown = Picture("photo-view-fit");
  const QQuickItem* host = Item("PictureHost");
  // The samples lie at a quarter and three quarters of the width, well away from the border
  // between the red and blue halves, where scaling may blend the colours.
  const QPointF left = host->mapToScene(QPointF(host->width() / 4, host->height() / 2));
  const QPointF right = host->mapToScene(QPointF(host->width() * 3 / 4, host->height() / 2));
  EXPECT_EQ(shown.pixelColor(left.toPoint()).rgb(), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(right.toPoint()).rgb(), qRgb(0, 0, 255));
  EXPECT_FALSE(Shows("Overview")) << "the whole picture is visible";
  EXPECT_TRUE(errors_.empty());
}

// The crop's shades, frame and handles, and a pasted layer's frame and handles, at two zooms.
class PhotoViewLayoutTest : public PhotoViewScene, public ::testing::WithParamInterface<double> {};

// Runs once for each scale in the suite below. Expected places are canvas coordinates times the
// scale, while handle sizes and the rotate handle's distance are added without scaling.
TEST_P(PhotoViewLayoutTest, TheCropAndTheSelectedLayerFollowTheScale) {
  AttachWith(400, 200);
  const double s = GetParam();
  photo_->ZoomToPercentValue(s * 100);
  // Edit takes a function from the present frame to the next one, so the crop is changed on a
  // copy. The rectangle is in canvas units and does not depend on the zoom.
  photo_->Edit([](const PhotoFrame& frame) {
    PhotoFrame cropped = frame;
    cropped.Crop = PhotoRect{40, 20, 200, 100};
    return cropped;
  });
  Settle();
  // Everything below is computed from s, so a zoom that was not reached ends the test here rather
  // than failing each comparison.
  ASSERT_DOUBLE_EQ(view_->Scale(), s);
  // The picture's size and then the crop, in viewer units. At 0.5 they are 200 x 100 and a crop of
  // 100 x 50 at (20, 10).
  const double a = 400 * s, b = 200 * s, x = 40 * s, y = 20 * s, w = 200 * s, h = 100 * s;
  // Half a handle's width, read from the item and not multiplied by s: handles keep their size at
  // both zooms and are centred on the corners of the crop.
  const double e = Item("CropHandleTopLeft")->width() / 2;
  struct Expected {
    const char* Name;
    QRectF Geometry;
  };
  // The four shades cover what the crop leaves out, without overlapping. At 0.5 the top is 200 x
  // 10, the bottom 200 x 40 from y = 60, the left 20 x 50 and the right 80 x 50 from x = 120. That
  // is 15000 square units, the picture's 20000 less the crop's 5000.
  const Expected crop[] = {
      {"ShadeTop", {0, 0, a, y}},
      {"ShadeBottom", {0, y + h, a, b - (y + h)}},
      {"ShadeLeft", {0, y, x, h}},
      {"ShadeRight", {x + w, y, a - (x + w), h}},
      {"CropFrame", {x, y, w, h}},
      {"CropHandleTopLeft", {x - e, y - e, 2 * e, 2 * e}},
      {"CropHandleTopRight", {x + w - e, y - e, 2 * e, 2 * e}},
      {"CropHandleBottomLeft", {x - e, y + h - e, 2 * e, 2 * e}},
      {"CropHandleBottomRight", {x + w - e, y + h - e, 2 * e, 2 * e}},
  };
  for (const Expected& expected : crop) EXPECT_EQ(Geometry(expected.Name), expected.Geometry) << expected.Name;

  // A pasted layer, selected: its frame, corners and the rotate handle 24 units above its top.
  ASSERT_TRUE(
      photo_->AddPasted(photo_->SelectedItem()->Key, PhotoPixels(std::vector<std::uint8_t>(40 * 20 * 4, 255), 40, 20)));
  Settle();
  // The pose is optional and empty when no layer is selected, so this also proves that adding the
  // layer selected it.
  const std::optional<PastedPose> pose = photo_->SelectedPastedPose();
  ASSERT_TRUE(pose);
  EXPECT_TRUE(Shows("PastedFrame"));
  // X and Y of a pose are its centre, hence the half sizes taken off. A 40 x 20 pose centred at
  // (100, 50) would have its frame at (160, 80), 80 x 40 in size, at scale 2.
  EXPECT_EQ(Geometry("PastedFrame"), QRectF(pose->X * s - pose->Width * s / 2, pose->Y * s - pose->Height * s / 2,
                                            pose->Width * s, pose->Height * s));
  const double f = Item("PastedHandleTopLeft")->width() / 2;
  const PhotoPoint corner = pose->Corner(PastedHandle::BottomRight);
  EXPECT_EQ(Geometry("PastedHandleBottomRight").topLeft(), QPointF(corner.X * s - f, corner.Y * s - f));
  // The 24 is subtracted after scaling, so the handle keeps its distance from the frame at every
  // zoom.
  EXPECT_NEAR(Geometry("PastedRotateHandle").center().y(), (pose->Y - pose->Height / 2) * s - 24, 1e-9);
  EXPECT_NEAR(Geometry("PastedRotateHandle").center().x(), pose->X * s, 1e-9);

  // Each scale saves under a name of its own, so the second run does not take the first one's
  // name.
  Picture(s < 1 ? "photo-view-cropped-half" : "photo-view-cropped-double");

  // Selecting nothing hides the frame and renders nothing again.
  const QSignalSpy renders(qobject_cast<PhotoBitmapItem*>(Item("PictureImage")), &PhotoBitmapItem::PictureChanged);
  photo_->ClearPastedSelection();
  Settle();
  EXPECT_FALSE(Shows("PastedFrame"));
  EXPECT_FALSE(Shows("PastedRotateHandle"));
  EXPECT_EQ(renders.count(), 0);
}

// One scale below 1 and one above it. Both are powers of two, so the scaled coordinates above are
// exact in a double and can be compared without a tolerance.
INSTANTIATE_TEST_SUITE_P(Scales, PhotoViewLayoutTest, ::testing::Values(0.5, 2.0));

// RotateHandleAt is static and needs no attached picture. Turned by 180 degrees, the top edge ends
// up 10 units below the centre: (50 + 10) * 2 + 24 = 144, where an unturned layer would have (50 -
// 10) * 2 - 24 = 56. The tolerance allows for rounding in the rotation.
TEST_F(PhotoViewTest, ALayerTurnedHalfRoundHasItsRotateHandleBelowIt) {
  PastedPose pose{.X = 100, .Y = 50, .Width = 40, .Height = 20, .Angle = 180};
  const PhotoPoint at = PhotoView::RotateHandleAt(pose, 2);
  EXPECT_NEAR(at.X, 200, 1e-9);
  EXPECT_NEAR(at.Y, (50 + 10) * 2 + 24, 1e-9);
}

TEST_F(PhotoViewTest, ThreeChangesDuringARenderCauseOneFurtherRenderOfTheNewest) {
  AttachWith(400, 200);
  const QSignalSpy renders(qobject_cast<PhotoBitmapItem*>(Item("PictureImage")), &PhotoBitmapItem::PictureChanged);
  // Holding the pool keeps the first render unfinished while the later changes arrive, which makes
  // their order certain instead of a matter of timing.
  pool_->Hold();
  photo_->RotateRight();
  // Without a render under way the next three changes would not be tested as waiting ones.
  ASSERT_TRUE(view_->IsRendering());
  photo_->RotateRight();
  photo_->RotateRight();
  photo_->FlipHorizontal();
  pool_->Release();
  Settle();
  // One picture comes from the held render and one from the three later changes together. A render
  // for each change would give four.
  EXPECT_EQ(renders.count(), 2);
  // The newest state: turned three times and mirrored, a 200 x 400 canvas.
  EXPECT_EQ(qobject_cast<PhotoBitmapItem*>(Item("PictureImage"))->Picture().height() >
                qobject_cast<PhotoBitmapItem*>(Item("PictureImage"))->Picture().width(),
            true);
  EXPECT_TRUE(errors_.empty());
}

// A render must be able to finish after its canvas is gone. The view and its root item are
// destroyed while the job is still held, and only then may the job go on.
TEST_F(PhotoViewTest, TheCanvasDestroyedDuringARenderRunsNothingAfterwards) {
  AttachWith(400, 200);
  pool_->Hold();
  photo_->RotateRight();
  ASSERT_TRUE(view_->IsRendering());
  view_.reset();
  root_.reset();
  pool_->Release();
  // First the pool has to drain, then pending work is awaited, and the event passes deliver
  // whatever was posted to this thread. A callback into the destroyed view would run in one of
  // these steps.
  EXPECT_TRUE(RunEventsUntil([this] { return pool_->Waiting() == 0; }));
  WaitForPendingWork();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PhotoViewTest, AOnePointAreaStrokeShowsAsADotOfItsSize) {
  AttachWith(400, 200);
  // At 100 percent a canvas unit equals a viewer unit, so the host coordinates sampled below are
  // also canvas coordinates.
  photo_->ZoomToPercentValue(100);
  photo_->SetTool(PhotoTool::RemoveArea);
  photo_->SetBrushSize(20);
  photo_->PaintAt(100, 100);
  Settle();
  // The stroke must really have a single point: it has no segment to draw, so the dot has to come
  // from the brush size alone.
  ASSERT_EQ(photo_->AreaStrokes().size(), 1u);
  ASSERT_EQ(photo_->AreaStrokes()[0].Points.size(), 1u);
  const QImage shown = Picture("photo-view-dot");
  const QQuickItem* host = Item("PictureHost");
  // The accent is read from another item of the scene, so the test holds no colour of its own.
  const QColor accent = qvariant_cast<QColor>(Item("Marquee")->property("stroke"));
  // A brush of size 20 makes a dot of radius 10. The centre and the points 6 units away must be
  // filled, while the point 14 units away, sampled further down, must not be.
  for (const QPointF offset : {QPointF(0, 0), QPointF(6, 0), QPointF(0, -6)}) {
    const QPoint at = host->mapToScene(QPointF(100, 100) + offset).toPoint();
    EXPECT_EQ(shown.pixelColor(at).rgb(), accent.rgb()) << offset.x() << "," << offset.y();
  }
  const QPoint outside = host->mapToScene(QPointF(100, 100 + 14)).toPoint();
  EXPECT_NE(shown.pixelColor(outside).rgb(), accent.rgb());
}

// Each zoom step must leave the same picture point in the middle of the viewport, with the scroll
// offsets making up for the new scale.
TEST_F(PhotoViewTest, ZoomButtonsKeepTheViewportCentreAndTheOverviewShowsWhileZoomedIn) {
  AttachWith(400, 200);
  EXPECT_FALSE(Shows("Overview"));
  const QQuickItem* viewer = Item("Viewer");
  const QPointF centre(viewer->width() / 2, viewer->height() / 2);
  for (int step = 0; step < 4; ++step) {
    const QPointF before = PictureAt(*view_, centre);
    view_->OnZoomInClick();
    Settle();
    const QPointF after = PictureAt(*view_, centre);
    // The drift is multiplied by the scale to turn canvas units into viewer units, so the limit is
    // half a unit on the screen at each zoom.
    EXPECT_NEAR((after.x() - before.x()) * view_->Scale(), 0, 0.5) << step;
    EXPECT_NEAR((after.y() - before.y()) * view_->Scale(), 0, 0.5) << step;
  }
  EXPECT_TRUE(Shows("Overview"));
  const QRectF overview = Geometry("OverviewCanvas");
  // The 400 x 200 picture keeps its 2:1 shape in the overview.
  EXPECT_EQ(overview.width(), 160);
  EXPECT_EQ(overview.height(), 80);
  // Room beside the picture for the overview: the extent is the picture, its margins and the room.
  EXPECT_DOUBLE_EQ(viewer->property("contentWidth").toDouble(), 400 * view_->Scale() + 48 + 190);
  Picture("photo-view-zoomed");
  view_->OnZoomFitClick();
  Settle();
  EXPECT_FALSE(Shows("Overview"));
  // With the overview hidden, the 190 units of room go too. A scale of 2 would give 848 here,
  // against 1038 with the overview showing.
  EXPECT_DOUBLE_EQ(viewer->property("contentWidth").toDouble(), 400 * view_->Scale() + 48);
}

// A wheel event with Ctrl over the picture at the window point.
void SendWheel(QQuickWindow& window, QPointF at, int delta, std::uint64_t timestamp) {
  // The delta is an angle delta in eighths of a degree, so 120 is one notch of a usual wheel. The
  // pixel delta stays null.
  QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  // The caller chooses the timestamp, which lets a test send two events that carry the same one.
  wheel.setTimestamp(timestamp);
  // sendEvent delivers before it returns, so several events can be sent in a row without running
  // the event loop.
  QCoreApplication::sendEvent(&window, &wheel);
}

// Covers how wheel deltas become zoom steps: one step for each full 120, with smaller amounts
// carried over to the next event, and the point under the pointer kept in place.
TEST_F(PhotoViewTest, ANotchOverThePictureZoomsOnceAndTwoNotchesWithOneTimestampTwice) {
  AttachWith(1200, 800);
  photo_->ZoomToPercentValue(100);
  Settle();
  const QQuickItem* host = Item("PictureHost");
  const QPointF over = host->mapToScene(QPointF(130, 70));
  // The picture point under the pointer before the zoom. The same window point is looked up again
  // afterwards and must still show it.
  const QPointF under = PictureAt(*view_, Item("Viewer")->mapFromScene(over));
  SendWheel(window_, over, 120, 1000);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 1.25);
  const QPointF kept = PictureAt(*view_, Item("Viewer")->mapFromScene(over));
  EXPECT_NEAR((kept.x() - under.x()) * view_->Scale(), 0, 0.5);
  EXPECT_NEAR((kept.y() - under.y()) * view_->Scale(), 0, 0.5);
  // Equal timestamps do not mean a repeated event: the scale must go up two steps, from 1.25 to 2.
  // Dropping the second event as a duplicate would stop one step short.
  SendWheel(window_, over, 120, 2000);
  SendWheel(window_, over, 120, 2000);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 2);
  // A fine wheel: a step every fourth event, and a reverse turn first uses the remainder.
  for (int i = 0; i < 4; ++i) SendWheel(window_, over, 30, 3000 + i);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 2.5);
  SendWheel(window_, over, 30, 4000);
  // The 30 carried over from the event before and this -60 leave -30, short of a whole notch, so
  // the scale does not change.
  SendWheel(window_, over, -60, 4001);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 2.5);
  // Over the overview, which lies over the picture, a notch is one step too.
  ASSERT_TRUE(Shows("Overview"));
  const QQuickItem* overview = Item("OverviewCanvas");
  // If the overview and the picture below it both handled the event, the scale would fall by two
  // steps and end below 2.
  SendWheel(window_, overview->mapToScene(QPointF(overview->width() / 2, overview->height() / 2)), -120, 5000);
  Settle();
  EXPECT_DOUBLE_EQ(view_->Scale(), 2);
}

// The readout and the edit box take each other's place. Return applies the typed text and Escape
// drops it, and both close the box.
TEST_F(PhotoViewTest, TheZoomBoxTakesAPercentageOnEnterAndEscapeKeepsTheZoom) {
  AttachWith(400, 200);
  view_->OnZoomReadoutClick();
  EXPECT_TRUE(Shows("ZoomEdit"));
  EXPECT_FALSE(Shows("ZoomReadout"));
  // The percent sign is accepted as part of the text, so the readout's own form can be typed back.
  Item("ZoomEdit")->setProperty("text", "150%");
  EXPECT_TRUE(view_->OnZoomEditKeyDown(Qt::Key_Return));
  Settle();
  EXPECT_EQ(photo_->ZoomText(), "150%");
  EXPECT_FALSE(Shows("ZoomEdit"));
  view_->OnZoomReadoutClick();
  Item("ZoomEdit")->setProperty("text", "300");
  EXPECT_TRUE(view_->OnZoomEditKeyDown(Qt::Key_Escape));
  // The result tells whether the key was handled. A plain letter gives false, which leaves it to
  // the text box.
  EXPECT_FALSE(view_->OnZoomEditKeyDown(Qt::Key_A));
  Settle();
  EXPECT_EQ(photo_->ZoomText(), "150%");
  EXPECT_TRUE(Shows("ZoomReadout"));
}

// Covers the two ways to move the view with the mouse: dragging the picture itself and pressing or
// dragging in the overview.
TEST_F(PhotoViewTest, ARightButtonDragPansAndAPressInTheOverviewJumpsThere) {
  AttachWith(400, 200);
  photo_->ZoomToPercentValue(400);
  Settle();
  const QQuickItem* viewer = Item("Viewer");
  const QPointF start = view_->Offsets();
  const QPointF at = viewer->mapToScene(QPointF(300, 200));
  Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  // A move event has no button of its own, so the held button is found only in the last argument,
  // the set of pressed buttons.
  Mouse(QEvent::MouseMove, at + QPointF(-40, -30), Qt::NoButton, Qt::RightButton);
  EXPECT_EQ(root_->cursor().shape(), Qt::SizeAllCursor);
  Mouse(QEvent::MouseButtonRelease, at + QPointF(-40, -30), Qt::RightButton, Qt::NoButton);
  // The picture follows the pointer, so the offsets move the opposite way: 40 left and 30 up adds
  // 40 and 30.
  EXPECT_EQ(view_->Offsets(), start + QPointF(40, 30));
  EXPECT_NE(root_->cursor().shape(), Qt::SizeAllCursor);

  // The overview's bottom-right corner: the view jumps there, and a drag goes on from there.
  QQuickItem* canvas = Item("OverviewCanvas");
  ASSERT_TRUE(Shows("Overview"));
  // Two units inside the corner, so that the press still lands on the overview.
  const QPointF corner = canvas->mapToScene(QPointF(canvas->width() - 2, canvas->height() - 2));
  Mouse(QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
  // Read before any move, because the press alone must already have moved the view.
  const QPointF jumped = view_->Offsets();
  EXPECT_GT(jumped.x(), start.x() + 40);
  EXPECT_GT(jumped.y(), start.y() + 30);
  Mouse(QEvent::MouseMove, corner - QPointF(20, 0), Qt::NoButton, Qt::LeftButton);
  // Viewer units for each unit of the overview. With an overview 160 wide and a scale of 4 this is
  // 1600 / 160 = 10, so dragging 20 to the left takes 200 off the offset.
  const double k = 400 * view_->Scale() / canvas->width();
  EXPECT_NEAR(view_->Offsets().x(), jumped.x() - 20 * k, 1e-6);
  Mouse(QEvent::MouseButtonRelease, corner - QPointF(20, 0), Qt::LeftButton, Qt::NoButton);
}

TEST_F(PhotoViewTest, ATwoFingerSpreadDoublesTheScaleAboutItsCentre) {
  AttachWith(1200, 800);
  photo_->ZoomToPercentValue(100);
  Settle();
  // The device is owned here and declared before the events that point to it, so it outlives them.
  const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
  QPointingDevice* screen = device.get();
  const QQuickItem* host = Item("PictureHost");
  const QPointF centre = Item("Viewer")->mapToScene(QPointF(300, 200));
  const QPointF under = PictureAt(*view_, Item("Viewer")->mapFromScene(centre));
  // The fingers start 40 units apart and are moved to 80, which gives the factor of 2. Both move
  // by the same amount, so their centre stays put.
  const QPoint a = (centre - QPointF(20, 0)).toPoint(), b = (centre + QPointF(20, 0)).toPoint();
  QTest::touchEvent(&window_, screen).press(0, a, &window_);
  // Each statement is sent as one touch event when its temporary is destroyed. The first finger is
  // listed as stationary so that the event holds both.
  QTest::touchEvent(&window_, screen).stationary(0).press(1, b, &window_);
  QTest::touchEvent(&window_, screen).move(0, a - QPoint(20, 0), &window_).move(1, b + QPoint(20, 0), &window_);
  // The pinch may take effect over several turns of the event loop, so the scale is polled rather
  // than read once.
  EXPECT_TRUE(RunEventsUntil([this] { return std::abs(view_->Scale() - 2) < 1e-9; })) << view_->Scale();
  const QPointF kept = PictureAt(*view_, Item("Viewer")->mapFromScene(centre));
  EXPECT_NEAR((kept.x() - under.x()) * view_->Scale(), 0, 0.5);
  EXPECT_NEAR((kept.y() - under.y()) * view_->Scale(), 0, 0.5);
  // The fingers are lifted where they were last, which ends the touch before its device is
  // destroyed.
  QTest::touchEvent(&window_, screen).release(0, a - QPoint(20, 0), &window_).release(1, b + QPoint(20, 0), &window_);
  Settle();
}

}  // namespace
}  // namespace pelmorant::testing

namespace pelmorant::testing {
namespace {

// What each bound element shows, as (element, property) pairs and their values.
using BoundValues = std::map<std::pair<std::string, std::string>, QVariant>;

// One value written to the photo map, and the exact set of element properties that must differ
// afterwards. An empty set means that nothing may change.
struct NoticeCase {
  const char* Name;
  QVariant Value;
  std::vector<std::pair<std::string, std::string>> Changed;
};

// Checks both directions of the binding: a notice must reach each element listed for it and leave
// the others alone.
TEST_F(PhotoViewTest, EachNoticeUpdatesOnlyTheElementsBoundToIt) {
  Attach();
  // The view hands its photo to QML as a property map, so inserting a key notifies the bindings
  // without going through the photo model.
  auto* photo = qobject_cast<QQmlPropertyMap*>(view_->PhotoObject());
  ASSERT_NE(photo, nullptr);
  // Start with a picture, so that writing false in the first case is a real change for the
  // elements bound to it.
  photo->insert("HasPicture", true);
  // The properties watched in every case. The strip's model is here although no case lists it, so
  // a notice that disturbed it would fail.
  const std::vector<std::pair<std::string, std::string>> bound = {{"PictureArea", "visible"},
                                                                  {"NoPicturePanel", "visible"},
                                                                  {"RotateLeftButton", "enabled"},
                                                                  {"RotateRightButton", "enabled"},
                                                                  {"FlipHorizontalButton", "enabled"},
                                                                  {"FlipVerticalButton", "enabled"},
                                                                  {"AspectBox", "enabled"},
                                                                  {"Strip", "model"},
                                                                  {"AngleText", "text"},
                                                                  {"ZoomReadout", "text"},
                                                                  {"ZoomText", "text"},
                                                                  {"AiBusyPanel", "visible"},
                                                                  {"AiBusyRing", "running"},
                                                                  {"AiRetryPanel", "visible"},
                                                                  {"AiErrorText", "text"},
                                                                  {"AiStatusText", "text"},
                                                                  {"EmptyTextBlock", "text"},
                                                                  {"UndoButton", "enabled"},
                                                                  {"RedoButton", "enabled"},
                                                                  {"SelectionSeparator", "visible"},
                                                                  {"CropToSelectionButton", "visible"},
                                                                  {"RemoveLayerButton", "visible"},
                                                                  {"AlignButton", "visible"},
                                                                  {"BringToFrontButton", "visible"},
                                                                  {"SendToBackButton", "visible"}};
  // Reads all watched properties at once. Two such snapshots, one on each side of an insert, show
  // what that insert changed.
  const auto values = [&] {
    BoundValues shown;
    for (const auto& [element, property] : bound) {
      shown[{element, property}] = Item(element.c_str())->property(property.c_str());
    }
    return shown;
  };
  // Each value differs from what the element shows before it, since an equal value would leave no
  // difference to find.
  const NoticeCase cases[] = {
      {"HasPicture",
       false,
       {{"PictureArea", "visible"},
        {"NoPicturePanel", "visible"},
        {"RotateLeftButton", "enabled"},
        {"RotateRightButton", "enabled"},
        {"FlipHorizontalButton", "enabled"},
        {"FlipVerticalButton", "enabled"},
        {"AspectBox", "enabled"}}},
      {"AngleText", "5°", {{"AngleText", "text"}}},
      {"ZoomText", "50%", {{"ZoomReadout", "text"}, {"ZoomText", "text"}}},
      {"IsAiBusy", true, {{"AiBusyPanel", "visible"}, {"AiBusyRing", "running"}}},
      {"CanRetryAi", true, {{"AiRetryPanel", "visible"}}},
      {"AiError", "It failed.", {{"AiErrorText", "text"}}},
      {"AiStatus", "Working…", {{"AiStatusText", "text"}}},
      {"EmptyText", "Nothing here.", {{"EmptyTextBlock", "text"}}},
      {"CanUndo", true, {{"UndoButton", "enabled"}}},
      {"CanRedo", true, {{"RedoButton", "enabled"}}},
      {"HasSelection",
       true,
       {{"SelectionSeparator", "visible"}, {"CropToSelectionButton", "visible"}, {"RemoveLayerButton", "visible"}}},
      {"HasGroup", true, {{"AlignButton", "visible"}}},
      {"HasSelectedPastedImage", true, {{"BringToFrontButton", "visible"}, {"SendToBackButton", "visible"}}},
      {"SelectedItem", QVariant::fromValue<QObject*>(nullptr), {}},
  };
  for (const NoticeCase& notice : cases) {
    // Taken anew for each case, because most values stay in the map and the later cases build on
    // them.
    const BoundValues before = values();
    photo->insert(notice.Name, notice.Value);
    const BoundValues after = values();
    std::vector<std::pair<std::string, std::string>> changed;
    // The map is walked in key order, so the changed pairs come out sorted. The expected ones are
    // sorted below to match, which lets the table list them in a readable order.
    for (const auto& [key, value] : after) {
      if (before.at(key) != value) changed.push_back(key);
    }
    std::vector<std::pair<std::string, std::string>> expected = notice.Changed;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected) << notice.Name;
    // Puts the picture back, so that the remaining cases run with the picture's controls shown and
    // enabled.
    if (std::string(notice.Name) == "HasPicture") photo->insert("HasPicture", true);
  }
}

}  // namespace
}  // namespace pelmorant::testing
