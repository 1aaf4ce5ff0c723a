/*
 * Drives the timeline control inside the main window with synthetic mouse, key, wheel and drag
 * events, then checks the view model, the ghosts, the paint counters and rendered pixels. The
 * fixture fixes the geometry at 64 pixels a second from x 96, and the literal coordinates rest on
 * it until a test changes the zoom. Edits are read back through the view model's rows and its open
 * project, while fakes stand in for the edit engine and the sound levels. Tests of painting must
 * render a picture before they read a counter, and tests that delete the view go on using the view
 * model.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QQmlComponent>
#include <QWheelEvent>
#include <fstream>
#include <string>
#include <vector>

#include "Pelmorant.App/bindings/BoundObject.h"
#include "Pelmorant.App/controls/EditTimelineMark.h"
#include "Pelmorant.App/controls/EditTimelineView.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "model/edit/Timeline.h"
#include "support/FakeEditEngine.h"
#include "support/FakeSoundLevels.h"

namespace pelmorant {
namespace {

// Rounds to the nearest tick rather than cutting off, so a fraction such as 4.1 s can be compared
// for equality with a time the view model worked out.
TimeSpan TimelineViewSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTicksPerSecond))); }

// Encoded PNG bytes of a picture of one colour.
BindBytes SolidPng(QColor colour, int width = 32, int height = 18) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer has to be open for writing before the image can be encoded into it.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// The Video tab of the main window with two 10 s clips placed one after the other (each
// picture on "Video 1" linked to its sound on "Audio 1"), the timeline 736 wide showing 10 s.
class EditTimelineViewTest : public testing::MainWindowScene {
 protected:
  // The fakes are handed over before the Video tab opens and footage is added, so that work runs
  // against them. The adding and the work it leaves behind are both run to their end before the
  // view is looked up.
  void SetUp() override {
    MainViewModel& vm = Attached();
    vm.SetEditEngine(editEngine_);
    vm.SetSoundLevels(levels_);
    Click("RailVideo");
    ASSERT_TRUE(vm.OpenProject());
    Run(vm.AddEditFootageAsync({Media("first.mp4"), Media("second.mp4")}, true));
    Run(vm.PendingWork());
    view_ = qobject_cast<EditTimelineView*>(Item("EditTimelineView"));
    ASSERT_NE(view_, nullptr);
    Window().resize(1200, 800);
    Settle();
    // 640 pixels of timeline for 10 s: 64 pixels a second from x 96.
    view_->setWidth(736);
    // Both the length and the start are set, so time zero lies exactly at x 96 whatever zoom
    // adding the clips left behind.
    vm.SetEditZoom(TimelineViewSeconds(10), TimeSpan::zero());
    Settle();
    ASSERT_EQ(view_->Layout().Rows.size(), 2u);
    // Guards the hard-coded coordinates: 1 s must lie at 96 + 64 = 160. A changed header width or
    // scale fails here instead of in scattered pixel checks.
    ASSERT_NEAR(view_->XOf(TimelineViewSeconds(1)), 160, 1e-6);
  }

  // Writes a few bytes of text, not a playable video, so a test using it must not depend on real
  // decoding. The folder is made first because an output stream does not create missing parents.
  std::string Media(const std::string& name) {
    const std::filesystem::path path = folder_ / "media" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "media";
    return path.string();
  }

  MainViewModel& Vm() { return *vm_; }
  // The reference belongs to the row shown at the moment. Call this again after an edit instead of
  // keeping the result, since a reset of the rows can release it. A missing row throws.
  const std::vector<EditSegmentItem>& SegmentsOf(std::size_t row) const {
    return *vm_->EditTracks()->Items().at(row)->Segments;
  }
  // Counts in the open project, not in the rows shown, so ShowRow does not affect it. A picture
  // and its linked sound count as two. A project must be open.
  std::size_t SegmentCount() const { return Timeline::Items(vm_->OpenProject()->Segments).size(); }

  // A canvas point in the window.
  QPointF At(double x, double y) const { return view_->mapToScene(QPointF(x, y)); }
  void Press(double x, double y, Qt::KeyboardModifiers modifiers = {}) const {
    Mouse(QEvent::MouseButtonPress, At(x, y), Qt::LeftButton, modifiers);
  }
  void Drag(double x, double y, Qt::KeyboardModifiers modifiers = {}) const {
    Mouse(QEvent::MouseMove, At(x, y), Qt::LeftButton, modifiers);
  }
  // No button is held any more once the release is delivered, unlike in Press and Drag. Only the
  // release settles the scene, so a check made between press and release sees what the events did
  // directly.
  void Release(double x, double y, Qt::KeyboardModifiers modifiers = {}) const {
    Mouse(QEvent::MouseButtonRelease, At(x, y), Qt::NoButton, modifiers);
    Settle();
  }
  // The event goes to the window, which passes it to the item with focus, so a test must set the
  // focus first. The release is sent too because a Qt Quick button acts on Space when the key is
  // let go.
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) const {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&Window(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&Window(), &release);
    Settle();
  }
  void Wheel(double x, double y, QPoint angle, Qt::KeyboardModifiers modifiers = {}) const {
    // The angle is in eighths of a degree, 120 for one notch of a common wheel. The pixel delta
    // stays empty, so the view has only the angle to go by.
    QWheelEvent event(At(x, y), Window().mapToGlobal(At(x, y)), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Window(), &event);
    Settle();
  }
  // What the window shows, in logical pixels of the canvas.
  QColor PixelAt(const QImage& picture, double x, double y) const {
    // The grabbed image is in device pixels, so at a ratio of 2 the window point (200, 26) is read
    // at (400, 52).
    const QPointF at = At(x, y) * picture.devicePixelRatio();
    return picture.pixelColor(int(at.x()), int(at.y()));
  }
  // The tolerance holds for each channel by itself: with 24, red, green and blue may each be off
  // by 24 and the colours still match.
  static bool Near(QColor a, QColor b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }
  // Replaces the timeline's rows with one video row of these segments.
  void ShowRow(std::vector<EditSegmentItem> segments) {
    // Copying the first row keeps everything but its segments. Only the bound list changes, not
    // the project, and the sound row disappears. The segments come by value, so a caller may pass
    // SegmentsOf(0) although the reset replaces that very row.
    auto row = std::make_shared<EditTrackItem>(*vm_->EditTracks()->Items().front());
    row->Segments = std::make_shared<const std::vector<EditSegmentItem>>(std::move(segments));
    vm_->EditTracks()->Reset({row});
    Settle();
  }

  // Both fakes are built from the base fixture's ui_, which is ready because base members are
  // initialised before these.
  std::shared_ptr<testing::FakeEditEngine> editEngine_ = std::make_shared<testing::FakeEditEngine>(*ui_);
  std::shared_ptr<testing::FakeSoundLevels> levels_ = std::make_shared<testing::FakeSoundLevels>(*ui_);
  // Borrowed from the window's item tree. A test that deletes the item sets this to null.
  EditTimelineView* view_ = nullptr;
};

// The two blocks are placed apart at 1 to 4 s and 5 to 8 s, which is x 160 to 352 and 416 to 608,
// so each sampled point falls inside just one of them.
TEST_F(EditTimelineViewTest, DrawsTheSelectedBorderTheSilenceTintAndThumbnails) {
  EditSegmentItem selected = SegmentsOf(0)[0];
  selected.IsSelected = true;
  selected.Thumbnail = SolidPng(QColor(220, 20, 20));
  EditSegmentItem silence = SegmentsOf(0)[1];
  silence.IsSilence = true;
  silence.IsLinked = false;
  silence.Thumbnail = nullptr;
  selected.Start = TimelineViewSeconds(1);
  selected.Length = TimelineViewSeconds(3);
  silence.Start = TimelineViewSeconds(5);
  silence.Length = TimelineViewSeconds(3);
  // Taken as a baseline because adding the footage may already have decoded thumbnails. Only one
  // of the two blocks carries bytes, hence the single extra decode expected below.
  const int earlier = view_->Pictures().Decodes();
  ShowRow({selected, silence});
  const QImage picture = Picture("timeline-selection");
  const QColor accent = view_->property("accentColor").value<QColor>();
  // The selected block: 160 .. 352 from y 26, a 2-pixel accent border, the thumbnail inside.
  EXPECT_TRUE(Near(PixelAt(picture, 200, 26.5), accent)) << PixelAt(picture, 200, 26.5).name().toStdString();
  EXPECT_TRUE(Near(PixelAt(picture, 170, 48), QColor(220, 20, 20)));
  // The silence block is the accent at 0.35 over the row.
  const QColor tint = PixelAt(picture, 500, 62);
  // Two checks bracket the tint: blue well above red shows that the accent is there, and the
  // distance from the pure accent shows that the row still shines through.
  EXPECT_GT(tint.blue(), tint.red() + 40) << tint.name().toStdString();
  EXPECT_FALSE(Near(tint, accent, 8));
  const int decodes = view_->Pictures().Decodes();
  EXPECT_EQ(decodes, earlier + 1);
  // The same bytes on a later redraw are not decoded again; bytes that left the rows are dropped.
  view_->Redraw();
  // Redraw alone proves nothing about decoding; rendering the scene makes the paint happen before
  // the counter is read.
  Picture("timeline-selection-again");
  EXPECT_EQ(view_->Pictures().Decodes(), decodes);
  // The dropped block was the only one with a thumbnail, so the cache must end up empty, not
  // merely smaller.
  ShowRow({silence});
  EXPECT_EQ(view_->Pictures().ThumbnailCount(), 0u);
  // A re-skin repaints.
  const int paints = view_->PaintCount();
  // The paint count is compared only after the next render, since setting the property need not
  // paint at once.
  view_->setProperty("accentColor", QColor(200, 40, 160));
  Picture("timeline-reskinned");
  EXPECT_GT(view_->PaintCount(), paints);
}

TEST_F(EditTimelineViewTest, APlayheadMoveAndADragNeverPaintTheCanvasAndABurstPaintsOnce) {
  Picture("timeline-before");
  const int paints = view_->PaintCount();
  Vm().SeekEditPreview(TimelineViewSeconds(4));
  const QImage moved = Picture("timeline-playhead");
  EXPECT_EQ(view_->PaintCount(), paints);
  EXPECT_TRUE(view_->Playhead().isVisible());
  // The item's x is the left edge of a marker 12 wide, so half of it is added: the centre must be
  // at 96 + 256 = 352.
  EXPECT_NEAR(view_->Playhead().x() + 6, 96 + 4 * 64, 1e-6);
  // The line runs down from the triangle over the rows.
  const QColor accent = view_->property("accentColor").value<QColor>();
  EXPECT_TRUE(Near(PixelAt(moved, 96 + 4 * 64, 4), accent));
  EXPECT_TRUE(Near(PixelAt(moved, 96 + 4 * 64, 60), accent)) << PixelAt(moved, 96 + 4 * 64, 60).name().toStdString();

  // The press may itself repaint, for instance to show the selection, so the baseline for the drag
  // is taken after the pressed state has been rendered.
  Press(300, 40);
  Picture("timeline-pressed");
  const int pressed = view_->PaintCount();
  // Each step is rendered on its own, so a repaint caused by a single move could not hide among
  // the others.
  for (double x : {310.0, 330.0, 360.0}) {
    Drag(x, 40);
    Picture("timeline-dragging");
  }
  ASSERT_FALSE(view_->Ghosts().empty());
  // A second on, the first clip would overlap the second: refused.
  EXPECT_EQ(view_->Ghosts()[0]->MarkKind(), EditTimelineMark::Kind::RefusedGhost);
  EXPECT_EQ(view_->PaintCount(), pressed);
  Release(360, 40);

  // Rendering first uses up any repaint the release asked for, which would otherwise be counted
  // with the burst.
  Picture("timeline-released");
  const int before = view_->PaintCount();
  // Twenty scrolls in alternating directions run with no render between them, so their repaint
  // requests must merge into one.
  for (int i = 0; i < 20; ++i) Vm().ScrollEditTimeline(i % 2 ? 1 : -1, 640);
  Picture("timeline-burst");
  EXPECT_EQ(view_->PaintCount(), before + 1);
}

TEST_F(EditTimelineViewTest, AnotherAttachLeavesOneSubscriptionAndADestroyedViewHearsNothing) {
  // The window attached the view once already; two more attaches replace that subscription.
  view_->Attach(vm_);
  view_->Attach(vm_);
  int properties = 0;
  int lists = 0;
  // The test listens beside the view and counts what is really sent. The view's own count must
  // grow by the same sum; a leftover subscription would make it grow by more.
  const SubscriptionToken propertyToken =
      Vm().SubscribePropertyChanged([&](Observable&, const PropertyChangedEventArgs&) { ++properties; });
  const SubscriptionToken listToken = Vm().EditTracks()->SubscribeListChanged([&](const ListChange&) { ++lists; });
  const int before = view_->NoticeCount();
  Vm().SeekEditPreview(TimelineViewSeconds(3));
  ShowRow(SegmentsOf(0));
  ASSERT_GT(properties, 0);
  ASSERT_GT(lists, 0);
  EXPECT_EQ(view_->NoticeCount() - before, properties + lists) << "each notice reaches the view once";
  // Shows that the notices were acted on as well as counted: 3 s lies at 96 + 192 = 288.
  EXPECT_NEAR(view_->Playhead().x() + EditTimelineMark::kMarkerWidth / 2, 96 + 3 * 64, 1e-6);

  // Notices after the view is gone reach nothing (AddressSanitizer would report a call into it).
  delete view_;
  view_ = nullptr;
  // Moves the playhead, resets the rows and changes the zoom, so both kinds of notice are raised
  // with the view gone.
  Vm().SeekEditPreview(TimelineViewSeconds(5));
  ShowRow(SegmentsOf(0));
  Vm().SetEditZoom(TimelineViewSeconds(8), TimeSpan::zero());
  Settle();
  // The list was announced at least once before the delete, so a count above 1 proves that notices
  // were still going out afterwards.
  EXPECT_GT(lists, 1);
  // The callbacks hold references to local counters while the view model outlives this test body,
  // so they must be removed before it returns.
  Vm().UnsubscribePropertyChanged(propertyToken);
  Vm().EditTracks()->UnsubscribeListChanged(listToken);
}

// The drag threshold applies to each axis separately. A move of (3, 3) is about 4.24 pixels long
// and still counts as a click, while (4, 0) starts a drag.
TEST_F(EditTimelineViewTest, AClickSelectsAndSavesNothingWhileFourPixelsStartADrag) {
  const std::optional<Project> before = Vm().OpenProject();
  Press(200, 40);
  Drag(203, 43);
  EXPECT_TRUE(view_->Ghosts().empty()) << "3 and 3 pixels are no drag";
  Release(203, 43);
  EXPECT_TRUE(SegmentsOf(0)[0].IsSelected);
  EXPECT_TRUE(MainViewModel::SameEditTimeline(Vm().OpenProject(), before));

  Press(200, 40);
  Drag(204, 40);
  ASSERT_EQ(view_->Ghosts().size(), 2u) << "the picture and its linked sound";
  Release(204, 40);
  EXPECT_TRUE(view_->Ghosts().empty());
}

// With 22 s across 640 pixels, the 20 pixel move is about 0.69 s. The heights tried lie off the
// clip's own row, so only the time may change, never the track or the number of clips.
TEST_F(EditTimelineViewTest, DraggingOntoTheRulerOrAGapKeepsTheTrack) {
  // The whole edit shows: the second clip lies free at its end.
  Vm().SetEditZoom(TimelineViewSeconds(22), TimeSpan::zero());
  Settle();
  for (const double y : {10.0, 74.0, 200.0}) {
    // Read afresh in each pass because the pass before moved the clip. It is grabbed 5 s in, at
    // its middle, far from the edges that would start a trim.
    const std::string track = Vm().EditTracks()->Items()[0]->Id;
    const TimeSpan start = SegmentsOf(0)[1].Start;
    const double x = view_->XOf(start + TimelineViewSeconds(5));
    Press(x, 40);
    Drag(x + 20, y);
    Release(x + 20, y);
    EXPECT_EQ(Vm().EditTracks()->Items()[0]->Id, track) << y;
    EXPECT_EQ(SegmentsOf(0).size(), 2u) << y;
    EXPECT_GT(SegmentsOf(0)[1].Start, start) << y;
  }
}

TEST_F(EditTimelineViewTest, AnEdgeDragTrimsAndCtrlClickNeverDrags) {
  // The first clip lies at 0 .. 10 s: its end edge is at x 736.
  Press(734, 40);
  // 128 pixels to the left are 2 s, which takes the clip from 10 s to 8 s. The press at 734 is 2
  // pixels inside the edge, near enough to take hold of it.
  Drag(734 - 128, 40);
  EXPECT_FALSE(view_->Ghosts().empty());
  Release(734 - 128, 40);
  EXPECT_NEAR(double(SegmentsOf(0)[0].Length.count()) / kTicksPerSecond, 8, 0.2);

  const std::optional<Project> trimmed = Vm().OpenProject();
  // x 300 is about 3.2 s, well inside the trimmed clip. The move of 100 pixels would be a drag
  // without Ctrl; with it the timeline must stay as it was and the clip must end up unselected.
  Press(300, 40, Qt::ControlModifier);
  Drag(400, 40, Qt::ControlModifier);
  EXPECT_TRUE(view_->Ghosts().empty());
  Release(400, 40, Qt::ControlModifier);
  EXPECT_TRUE(MainViewModel::SameEditTimeline(Vm().OpenProject(), trimmed));
  EXPECT_TRUE(Vm().IsEditSelected(SegmentsOf(0)[0].Id) == false);
}

TEST_F(EditTimelineViewTest, TheRulerScrubsAndALostGrabAppliesNothing) {
  Press(96 + 64 * 2, 10);
  EXPECT_EQ(Vm().EditPlayhead(), TimelineViewSeconds(2));
  // The pointer has left the ruler for the rows here, yet scrubbing goes on, because the place of
  // the press decides what the gesture does.
  Drag(96 + 64 * 3, 60);
  EXPECT_EQ(Vm().EditPlayhead(), TimelineViewSeconds(3));
  // No move to 5 s comes first, so the release has to apply its own position.
  Release(96 + 64 * 5, 60);
  EXPECT_EQ(Vm().EditPlayhead(), TimelineViewSeconds(5));

  const std::optional<Project> before = Vm().OpenProject();
  Press(200, 40);
  Drag(300, 40);
  ASSERT_FALSE(view_->Ghosts().empty());
  // Takes the mouse away in mid-drag, as another item or a popup could. The ghosts must go at
  // once, and the release that follows must not apply the abandoned move.
  view_->ungrabMouse();
  EXPECT_TRUE(view_->Ghosts().empty());
  Release(300, 40);
  EXPECT_TRUE(MainViewModel::SameEditTimeline(Vm().OpenProject(), before));
}

TEST_F(EditTimelineViewTest, FootageDraggedInternallyLandsOnTheStripNotTheRulerAndOtherKeysShowNoGhost) {
  QQmlComponent component(&engine_);
  component.setData(R"(
import QtQuick
Rectangle {
    width: 20; height: 20
    Drag.dragType: Drag.Internal
    Drag.keys: ["Pelmorant.Footage"]
    Drag.supportedActions: Qt.LinkAction
    function start() { Drag.active = true }
    function drop() { Drag.drop(); Drag.active = false }
    function setKeys(keys) { Drag.keys = keys }
})",
                    QUrl(QStringLiteral("qrc:/tests/FootageSource.qml")));
  // The unique pointer owns the item, since a parent item is only a visual parent. That parent is
  // still needed: the item must be in the window's scene for its drag to reach the timeline.
  std::unique_ptr<QQuickItem> source(qobject_cast<QQuickItem*>(component.create()));
  ASSERT_NE(source, nullptr) << component.errorString().toStdString();
  source->setParentItem(Window().contentItem());
  BoundObject row;
  row.SetSource(std::get<BindObject>(BindObjectOf(Vm().EditFootage()->Items().front())));
  row.Update();
  // The view is given the address of a local object, so it is cleared again at the end of the
  // test, before the row goes out of scope.
  view_->SetDraggedFootage(&row);
  // While the drag is active, moving the source item is what sends drag moves to the items beneath
  // it.
  const auto dragTo = [&](double x, double y) {
    source->setPosition(At(x, y));
    Settle();
  };
  // Begins near the canvas corner, away from the strip, so the ghost checked later comes from the
  // move and not from where the drag started.
  const auto startDrag = [&] {
    dragTo(10, 10);
    QMetaObject::invokeMethod(source.get(), "start");
    Settle();
  };
  const auto drop = [&] {
    QMetaObject::invokeMethod(source.get(), "drop");
    Settle();
  };

  // Over the strip: a ghost there, the caption, then a new track.
  startDrag();
  dragTo(300, view_->Layout().StripTop + 10);
  ASSERT_FALSE(view_->Ghosts().empty());
  EXPECT_EQ(view_->Ghosts()[0]->y(), view_->Layout().StripTop + 2);
  EXPECT_EQ(view_->Ghosts()[0]->MarkKind(), EditTimelineMark::Kind::AllowedGhost);
  EXPECT_EQ(view_->DropCaption(), "Place here");
  Picture("timeline-ghosts-allowed");
  drop();
  EXPECT_TRUE(view_->Ghosts().empty());
  // Two tracks become four: the dropped footage brings a track for its picture and one for its
  // sound.
  EXPECT_EQ(Vm().EditTracks()->Count(), 4u);

  // On the ruler: nothing.
  startDrag();
  dragTo(300, 10);
  EXPECT_TRUE(view_->Ghosts().empty());
  drop();
  EXPECT_EQ(Vm().EditTracks()->Count(), 4u);

  // Other keys: no ghost.
  QMetaObject::invokeMethod(source.get(), "setKeys", Q_ARG(QVariant, QVariant(QStringList{QStringLiteral("Other")})));
  startDrag();
  // The same kind of spot that took the footage before, so only the keys differ. The strip's top
  // is read again because the two new tracks may have moved it.
  dragTo(300, view_->Layout().StripTop + 10);
  EXPECT_TRUE(view_->Ghosts().empty());
  drop();
  EXPECT_EQ(Vm().EditTracks()->Count(), 4u);
  view_->SetDraggedFootage(nullptr);
}

TEST_F(EditTimelineViewTest, KeysActOnTheTimelineAndSpaceOnAFocusedMuteToggleMutes) {
  // What the announcer's accessible name says now: each announcement replaces the one before.
  const auto announced = [&] {
    // Gives an empty text when there is no accessible interface, so a missing announcer fails the
    // comparison instead of crashing.
    QAccessibleInterface* announcer = QAccessible::queryAccessibleInterface(Item("EditTimelineAnnouncer"));
    return announcer ? announcer->text(QAccessible::Name).toStdString() : std::string();
  };
  view_->forceActiveFocus();
  Settle();
  ASSERT_TRUE(view_->hasActiveFocus());

  Key(Qt::Key_Right);
  EXPECT_GT(Vm().EditPlayhead(), TimeSpan::zero());
  Key(Qt::Key_Left);
  EXPECT_EQ(Vm().EditPlayhead(), TimeSpan::zero());
  EXPECT_EQ(announced(), Vm().EditTimeText());

  Key(Qt::Key_Down);
  EXPECT_TRUE(SegmentsOf(0)[0].IsSelected);
  EXPECT_EQ(announced(), SegmentsOf(0)[0].AccessibleName());

  // The playhead must be inside a clip for S to have something to cut; 5 s is the middle of the
  // first one.
  Vm().SeekEditPreview(TimelineViewSeconds(5));
  const std::size_t start = SegmentCount();
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(SegmentCount(), start) << "Ctrl+S does nothing here";
  Key(Qt::Key_S);
  EXPECT_EQ(SegmentCount(), start + 2) << "S splits the picture and its linked sound";
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(SegmentCount(), start);
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(SegmentCount(), start + 2);
  // Counts linked segments over all the rows, so a picture and its sound both add to it and
  // unlinking them lowers the total.
  const auto linked = [&] {
    std::size_t count = 0;
    for (const auto& row : Vm().EditTracks()->Items()) {
      for (const EditSegmentItem& segment : *row->Segments) count += segment.IsLinked;
    }
    return count;
  };
  Vm().SelectEditSegment(SegmentsOf(0)[0].Id);
  const std::size_t links = linked();
  ASSERT_GT(links, 0u);
  Key(Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(linked(), links) << "Ctrl+Alt+L does nothing here";
  Key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_LT(linked(), links) << "Ctrl+Shift+L unlinks";
  Key(Qt::Key_Up);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_LT(SegmentCount(), start + 2) << "Shift+Delete deletes";

  QQuickItem* mute = Item("EditMuteVideo1");
  ASSERT_NE(mute, nullptr);
  mute->forceActiveFocus(Qt::TabFocusReason);
  Settle();
  // Remembered so the test can show that Space went to the focused toggle and did not start or
  // stop playback.
  const bool playing = Vm().EditPlaying();
  Key(Qt::Key_Space);
  EXPECT_TRUE(Vm().EditTracks()->Items()[0]->Muted);
  EXPECT_EQ(Vm().EditPlaying(), playing);
  // Looked up again instead of reusing the earlier pointer, as muting may have rebuilt the row's
  // items.
  EXPECT_TRUE(Item("EditMuteVideo1")->property("checked").toBool());
  EXPECT_EQ(announced(), "Video 1 muted");
}

TEST_F(EditTimelineViewTest, TheWheelScrollsZoomsAndShiftScrollsTheTracksWithinTheirExtent) {
  const EditTimeRange shown = Vm().EditTimelineShown();
  Vm().SetEditZoom(TimelineViewSeconds(8), TimelineViewSeconds(4));
  // A whole notch scrolls a tenth of the 8 s shown, 0.8 s. An angle of 15 is an eighth of a notch,
  // so the start moves 0.1 s, from 4 to 4.1 s.
  Wheel(300, 40, QPoint(0, -15));
  EXPECT_EQ(Vm().EditTimelineShown().Start, TimelineViewSeconds(4 + 8.0 / 80))
      << "an eighth notch: an eighth of a tenth";
  // One notch with Ctrl zooms in by 1.25, so 8 s shown become 6.4 s.
  Wheel(300, 40, QPoint(0, 120), Qt::ControlModifier);
  EXPECT_EQ(Vm().EditTimelineShown().Length, TimelineViewSeconds(8 / 1.25));
  (void)shown;

  QQuickItem* viewer = Item("EditTimeline");
  ASSERT_NE(viewer, nullptr);
  // Made lower than the tracks so that there is something to scroll; the assertion on the extent
  // confirms it.
  viewer->setHeight(60);
  Settle();
  const double extent = viewer->property("contentHeight").toDouble() - 60;
  ASSERT_GT(extent, 0);
  Wheel(300, 40, QPoint(0, -120), Qt::ShiftModifier);
  EXPECT_EQ(viewer->property("contentY").toDouble(), std::min(120.0, extent));
  // The canvas has scrolled beneath the viewer, so the scroll offset is added to hit a point 20
  // pixels below the visible top. Ten notches up overshoot by far and must stop at 0.
  Wheel(300, viewer->property("contentY").toDouble() + 20, QPoint(0, 1200), Qt::ShiftModifier);
  EXPECT_EQ(viewer->property("contentY").toDouble(), 0);
}

// The sound level request is held open while the view is deleted, so the rest of the removal runs
// without it. The work must therefore hang on the view model, whose pending work is run to its end
// here.
TEST_F(EditTimelineViewTest, RemovingSilencesOutlivesTheTimeline) {
  levels_->Hold = true;
  view_->RemoveSilences();
  ASSERT_TRUE(RunEventsUntil([&] { return levels_->Held() == 1; }));
  delete view_;
  view_ = nullptr;
  levels_->Hold = false;
  levels_->Finish();
  Run(Vm().PendingWork());
  Settle();
}

}  // namespace
}  // namespace pelmorant
