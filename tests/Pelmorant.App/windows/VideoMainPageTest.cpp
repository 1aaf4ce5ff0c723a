#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QQuickItem>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/EditPreviewView.h"
#include "Pelmorant.App/services/EditEngineAdapter.h"
#include "Pelmorant.App/windows/EditPreviewFrames.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "model/edit/Timeline.h"
#include "model/time/Clock.h"
#include "support/FakeEditEngine.h"
#include "support/FakeVideoBlurrer.h"
#include "support/PrivateSoundServer.h"
#include "viewmodels/edit/EditFootageItem.h"
#include "viewmodels/edit/EditOverlayItem.h"
#include "viewmodels/edit/EditPreviewMapping.h"
#include "viewmodels/edit/EditTrackItem.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::FakeEditEngine;
using testing::FakeVideoBlurrer;
using testing::RunEventsUntil;

// The numbered frame a grey (studio 16 + 2n) reads as.
int FrameOf(QRgb colour) { return int(std::lround(qBlue(colour) * 219.0 / 255.0 / 2.0)); }

// The Video tab's main page in the real main window: a project of a numbered 1280x720 clip with
// a red 640x360 picture on an upper track above it, on the program's edit engine or on a fake
// one, with the blur tool's fake.
class VideoMainPageTest : public testing::MainWindowScene {
 protected:
  ~VideoMainPageTest() override {
    if (vm_ && !window_->IsQuitting()) {
      window_->PrepareToQuit();
      Run(vm_->ShutDownEditAsync());
    }
  }

  // The view model over `engine`, attached, on the Video tab.
  void OnVideo(std::shared_ptr<IEditEngine> engine) {
    MakeViewModel();
    vm_->SetLog([this](const std::string& line) { logged_.push_back(line); });
    vm_->SetEditEngine(std::move(engine));
    vm_->SetVideoBlurrer(blurrer_);
    window_->Attach(vm_, cameraEngine_);
    Settle();
    Click("RailVideo");
    Window().grabWindow();
  }
  // On the Video tab over a fake edit engine that knows the clip and the red picture.
  void OnVideoWithFakeEngine() {
    auto engine = std::make_shared<FakeEditEngine>(*ui_);
    engine->Probes[(folder_ / "media" / "Numbered.mp4").string()] = FakeEditEngine::Video(3, 1280, 720);
    engine->Probes[(folder_ / "media" / "Red.mp4").string()] = FakeEditEngine::Video(3, 640, 360);
    OnVideo(engine);
  }
  // The clip and the red picture made with ffmpeg, placed on Video 1 and on a new Video 2.
  void PlaceClipAndPicture() {
    const fs::path clip = folder_ / "media" / "Numbered.mp4";
    const fs::path red = folder_ / "media" / "Red.mp4";
    fs::create_directories(clip.parent_path());
    testing::MakeNumberedClip(clip, 90, "1280x720");
    testing::MakeMedia(red, "-f lavfi -i color=c=red:s=640x360:r=30 -frames:v 90 -pix_fmt yuv420p -c:v libx264 -qp 0");
    Run(vm_->AddEditFootageAsync({clip.string()}, true));
    Run(vm_->AddEditFootageAsync({red.string()}, false));
    ASSERT_TRUE(vm_->AddEditTrack(TrackKind::Video));
    ASSERT_TRUE(vm_->PlaceEditFootageAt(*Footage("Red"), Track("Video 2"), TimeSpan::zero(), TimeSpan::zero()));
    Run(vm_->PendingWork());
  }
  std::shared_ptr<EditFootageItem> Footage(const std::string& stem) const {
    for (const auto& row : vm_->EditFootage()->Items()) {
      if (fs::path(row->Path).stem() == stem) return row;
    }
    return nullptr;
  }
  std::string Track(const std::string& name) const {
    for (const auto& row : vm_->EditTracks()->Items()) {
      if (row->Name == name) return row->Id;
    }
    return {};
  }
  // The segment showing the footage file `stem` (its picture, for a video).
  std::string SegmentOf(const std::string& stem) const {
    const std::string footage = Footage(stem)->Id;
    const Project project = *vm_->OpenProject();
    std::string found;
    for (const Segment& segment : Timeline::Items(project.Segments)) {
      const pelmorant::Track* track = Timeline::FindTrack(project, segment.TrackId);
      if (segment.FootageId != footage) continue;
      if (track && track->Kind == TrackKind::Video) return segment.Id;
      found = segment.Id;
    }
    return found;
  }
  std::size_t UndoSteps() { return vm_->EditHistoryOf(vm_->OpenProject()->Id).Undo.size(); }
  EditPreviewFrames& Frames() const { return window_->EditFrames(); }
  PixelRect Place() const { return vm_->EditSelectedOverlay()->Place; }
  EditPreviewPicture Mapping() const {
    QQuickItem* layer = Item("EditOverlayLayer");
    return {layer->width(), layer->height(), vm_->EditBlurFrame()};
  }
  // A point of the preview layer in the window.
  QPointF OnLayer(double x, double y) const { return Item("EditOverlayLayer")->mapToScene(QPointF(x, y)); }
  // The frame's point `(x, y)` from its top-left corner, in the window.
  QPointF OnFrame(double x, double y) const { return Item("EditOverlayFrame")->mapToScene(QPointF(x, y)); }
  void Drag(QPointF from, QPointF to, bool release = true) const {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) Mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::LeftButton);
    if (release) Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    Settle();
  }
  // Types `text` into the named number box and takes it.
  void Type(const char* box, const QString& text) const {
    QObject* field = Item(box)->property("field").value<QObject*>();
    ASSERT_NE(field, nullptr) << box;
    field->setProperty("text", text);
    QMetaObject::invokeMethod(Item(box), "commit");
    Settle();
  }
  double BoxValue(const char* box) const { return Read(box, "value").toDouble(); }
  QRectF Geometry(const char* name) const {
    QQuickItem* item = Item(name);
    return {item->x(), item->y(), item->width(), item->height()};
  }

  testing::PrivateSoundServer sound_;
  SystemClock systemClock_;
  std::shared_ptr<FakeVideoBlurrer> blurrer_ = std::make_shared<FakeVideoBlurrer>(*ui_);
  std::vector<std::string> logged_;
};

TEST_F(VideoMainPageTest, TheUpperPicturesFrameSitsOnItAndACornerDragResizesItInOneStep) {
  auto engine = std::make_shared<EditEngineAdapter>(*pool_, systemClock_, [](const std::string&) {});
  OnVideo(engine);
  PlaceClipAndPicture();
  auto* preview = qobject_cast<EditPreviewView*>(Item("EditPreviewView"));
  vm_->SeekEditPreview(TimeSpan(kTicksPerSecond));
  Run(vm_->PendingWork());
  ASSERT_TRUE(
      RunEventsUntil([&] { return preview->Picture() && preview->Picture()->Time >= TimeSpan(kTicksPerSecond); }));
  const int shownFrame = int(preview->Picture()->Time.count() * 30 / kTicksPerSecond);
  EXPECT_FALSE(Shows("EditOverlayFrame"));
  vm_->SelectEditSegment(SegmentOf("Red"));
  Settle();
  ASSERT_TRUE(Shows("EditOverlayFrame"));

  // The frame covers the red picture, letterboxed like it; the clip shows its frame around it.
  const EditPreviewPicture mapping = Mapping();
  ASSERT_TRUE(mapping.LaidOut());
  const EditViewBox expected = mapping.Show(Place());
  const QRectF frame = Geometry("EditOverlayFrame");
  EXPECT_NEAR(frame.x(), expected.X, 0.01);
  EXPECT_NEAR(frame.width(), expected.Width, 0.01);
  const QImage shown = Picture("video-main-overlay");
  const double ratio = Window().devicePixelRatio();
  const auto pixel = [&](QPointF at) { return shown.pixel(int(at.x() * ratio), int(at.y() * ratio)); };
  const QRgb inside = pixel(OnFrame(frame.width() / 2, frame.height() / 2));
  EXPECT_GT(qRed(inside), 200);
  EXPECT_LT(qGreen(inside), 60);
  const QPointF pictureCentre =
      OnLayer(mapping.Left() + 1280 * mapping.Scale() / 2, mapping.Top() + 700 * mapping.Scale());
  EXPECT_NEAR(FrameOf(pixel(pictureCentre)), shownFrame, 1);
  // The bars beside the letterboxed picture are black.
  if (mapping.Left() > 4) {
    EXPECT_EQ(pixel(OnLayer(mapping.Left() / 2, mapping.Top() + 20)), qRgb(0, 0, 0));
  }
  if (mapping.Top() > 4) {
    EXPECT_EQ(pixel(OnLayer(mapping.Left() + 20, mapping.Top() / 2)), qRgb(0, 0, 0));
  }

  // A corner dragged 60 x 30 view pixels inwards: one undo step, the frame on the new place.
  const PixelRect before = Place();
  const std::size_t steps = UndoSteps();
  Drag(OnFrame(frame.width() - 4, frame.height() - 4), OnFrame(frame.width() - 64, frame.height() - 34));
  EXPECT_EQ(UndoSteps(), steps + 1);
  EXPECT_EQ(Place().X, before.X);
  EXPECT_EQ(Place().Y, before.Y);
  EXPECT_NEAR(Place().Width, before.Width - 60 / mapping.Scale(), 1);
  EXPECT_NEAR(Place().Height, before.Height - 30 / mapping.Scale(), 1);
  EXPECT_NEAR(Geometry("EditOverlayFrame").width(), mapping.Show(Place()).Width, 0.01);

  // The pointer taken away mid-drag: nothing changes and the frame goes back.
  const PixelRect resized = Place();
  const QRectF resizedFrame = Geometry("EditOverlayFrame");
  Drag(OnFrame(resizedFrame.width() / 2, resizedFrame.height() / 2),
       OnFrame(resizedFrame.width() / 2 - 80, resizedFrame.height() / 2), false);
  EXPECT_NE(Geometry("EditOverlayFrame"), resizedFrame);
  Item("EditOverlayFrameArea")->ungrabMouse();
  Settle();
  EXPECT_EQ(Place(), resized);
  EXPECT_EQ(Geometry("EditOverlayFrame"), resizedFrame);
  EXPECT_EQ(UndoSteps(), steps + 1);
  Mouse(QEvent::MouseButtonRelease, OnLayer(1, 1), Qt::NoButton);

  // The placement boxes show the place; a typed fraction rounds half to even, a cleared box
  // shows the place again.
  EXPECT_EQ(BoxValue("EditOverlayWidthBox"), resized.Width);
  Type("EditOverlayXBox", "10.5");
  EXPECT_EQ(Place().X, 10);
  Type("EditOverlayXBox", "11.5");
  EXPECT_EQ(Place().X, 12);
  Type("EditOverlayXBox", "");
  EXPECT_EQ(BoxValue("EditOverlayXBox"), 12);
  // A place the project refuses (no width) springs back.
  Type("EditOverlayWidthBox", "0");
  EXPECT_EQ(BoxValue("EditOverlayWidthBox"), resized.Width);

  // Playing, then quitting: the preview lets go before the engine closes and paints no more.
  const TimeSpan paused = preview->Picture()->Time;
  ASSERT_FALSE(vm_->EditPlaying());
  vm_->ToggleEditPlayback();
  ASSERT_TRUE(RunEventsUntil([&] { return preview->Picture()->Time > paused + TimeSpan(kTicksPerSecond / 3); }))
      << vm_->EditPlaying() << " " << preview->Picture()->Time.count() << " " << paused.count();
  window_->PrepareToQuit();
  EXPECT_FALSE(preview->HasPicture());
  Run(vm_->ShutDownEditAsync());
  Settle();
  EXPECT_FALSE(preview->HasPicture());
}

TEST_F(VideoMainPageTest, TheBlurAreaIsDrawnOnTheFrameAndItsBoxesFollowIt) {
  OnVideo(std::make_shared<EditEngineAdapter>(*pool_, systemClock_, [](const std::string&) {}));
  PlaceClipAndPicture();
  vm_->SelectEditSegment(SegmentOf("Numbered"));
  Settle();
  EXPECT_FALSE(Shows("EditBlurLayer"));
  Click("EditBlurAreaButton");
  ASSERT_TRUE(vm_->EditBlurAreaOn());
  ASSERT_TRUE(Shows("EditBlurLayer"));
  EXPECT_FALSE(Shows("EditBlurBox"));
  EXPECT_TRUE(std::isnan(BoxValue("EditBlurXBox")));

  // While the drag lasts the box and the boxes follow it, and nothing goes to the view model.
  const EditPreviewPicture mapping = Mapping();
  const QPointF from = OnLayer(mapping.Left() + 100.5 * mapping.Scale(), mapping.Top() + 50.5 * mapping.Scale());
  const QPointF to = OnLayer(mapping.Left() + 300.4 * mapping.Scale(), mapping.Top() + 150.2 * mapping.Scale());
  Drag(from, to, false);
  EXPECT_EQ(vm_->EditBlurRect(), std::nullopt);
  EXPECT_TRUE(Shows("EditBlurBox"));
  EXPECT_EQ(BoxValue("EditBlurWidthBox"), 201);
  Picture("video-main-blur");
  Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  Settle();
  EXPECT_EQ(vm_->EditBlurRect(), (PixelRect{100, 50, 201, 101}));
  EXPECT_EQ(BoxValue("EditBlurXBox"), 100);
  EXPECT_EQ(BoxValue("EditBlurHeightBox"), 101);
  EXPECT_TRUE(Read("EditBlurApplyButton", "enabled").toBool());
  const QRectF box = Geometry("EditBlurBox");
  EXPECT_NEAR(box.x(), mapping.Left() + 100 * mapping.Scale(), 0.01);
  EXPECT_NEAR(box.width(), 201 * mapping.Scale(), 0.01);

  // Past the picture the corner stops at the frame's edge.
  Drag(from, OnLayer(Item("EditOverlayLayer")->width() + 30, Item("EditOverlayLayer")->height() + 30));
  EXPECT_EQ(vm_->EditBlurRect(), (PixelRect{100, 50, 1180, 670}));

  // A typed side is rounded and taken; a press and release at one point gives an empty area.
  Type("EditBlurWidthBox", "40.5");
  EXPECT_EQ(vm_->EditBlurRect(), (PixelRect{100, 50, 40, 670}));
  Drag(OnLayer(0, 0), OnLayer(0, 0));
  EXPECT_EQ(vm_->EditBlurRect(), (PixelRect{0, 0, 0, 0}));
  EXPECT_FALSE(Read("EditBlurApplyButton", "enabled").toBool());

  // Cancel forgets the area and hides the layer.
  Click("EditBlurCancelAreaButton");
  EXPECT_FALSE(vm_->EditBlurAreaOn());
  EXPECT_FALSE(Shows("EditBlurLayer"));
}

TEST_F(VideoMainPageTest, FramesStayHiddenAndTakeNoPressesBeforeTheLayerHasASize) {
  OnVideoWithFakeEngine();
  PlaceClipAndPicture();
  vm_->SelectEditSegment(SegmentOf("Red"));
  ASSERT_TRUE(vm_->EditSelectedOverlay());

  EditPreviewFrames frames(nullptr);
  frames.Attach(vm_);
  EXPECT_FALSE(frames.OverlayVisible());
  EXPECT_FALSE(frames.OnEditOverlayPressed(10, 10));
  frames.OnHostSizeChanged(800, 0);
  EXPECT_FALSE(frames.OverlayVisible());
  EXPECT_FALSE(frames.OnEditOverlayPressed(10, 10));
  frames.OnHostSizeChanged(800, 450);
  EXPECT_TRUE(frames.OverlayVisible());
}

TEST_F(VideoMainPageTest, AVolumeDragChangesOnceAndAKeyAtOnce) {
  auto engine = std::make_shared<FakeEditEngine>(*ui_);
  const fs::path song = folder_ / "media" / "Song.mp3";
  fs::create_directories(song.parent_path());
  testing::WriteText(song, "mp3");
  engine->Probes[song.string()] = FakeEditEngine::Sound(20);
  OnVideo(engine);
  Run(vm_->AddEditFootageAsync({song.string()}, true));
  Run(vm_->PendingWork());
  vm_->SelectEditSegment(SegmentOf("Song"));
  Settle();
  ASSERT_TRUE(vm_->SetEditSegmentVolume(20));
  Settle();
  ASSERT_TRUE(Shows("EditVolumeSlider"));
  Window().grabWindow();

  QQuickItem* slider = Item("EditVolumeSlider");
  auto* handle = slider->property("handle").value<QQuickItem*>();
  ASSERT_NE(handle, nullptr);
  const double left = slider->property("leftPadding").toDouble();
  const double track = slider->property("availableWidth").toDouble();
  const auto at = [&](double percent) {
    return slider->mapToScene(
        QPointF(left + handle->width() / 2 + (track - handle->width()) * percent / 200.0, slider->height() / 2));
  };
  const std::size_t steps = UndoSteps();
  Mouse(QEvent::MouseButtonPress, at(20), Qt::LeftButton);
  for (int percent = 30; percent <= 80; percent += 10) Mouse(QEvent::MouseMove, at(percent), Qt::LeftButton);
  Settle();
  EXPECT_EQ(vm_->EditSegmentVolume(), 20);
  Mouse(QEvent::MouseButtonRelease, at(80), Qt::NoButton);
  Settle();
  EXPECT_NEAR(vm_->EditSegmentVolume().value_or(0), 80, 1);
  EXPECT_EQ(UndoSteps(), steps + 1);

  const int dragged = vm_->EditSegmentVolume().value_or(0);
  slider->forceActiveFocus();
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &key);
  }
  Settle();
  EXPECT_EQ(vm_->EditSegmentVolume(), dragged + 1);
  EXPECT_EQ(UndoSteps(), steps + 2);

  // Undone, the slider the user moved shows the view model's volume again.
  ASSERT_TRUE(vm_->StepEdit(true));
  Settle();
  EXPECT_EQ(Read("EditVolumeSlider", "value").toDouble(), dragged);
}

TEST_F(VideoMainPageTest, APressOnThePageFocusesTheTimelineUnlessOnAButton) {
  OnVideoWithFakeEngine();
  PlaceClipAndPicture();
  Settle();
  Item("EditFootageList")->forceActiveFocus();
  ASSERT_FALSE(Focused("EditTimelineView"));

  // A press on the preview: the timeline takes the focus, logged as it happens and after.
  logged_.clear();
  // Only the focus lines: other work of the page may log meanwhile on a busy machine.
  const auto focusLines = [this] {
    std::vector<std::string> lines;
    std::copy_if(logged_.begin(), logged_.end(), std::back_inserter(lines),
                 [](const std::string& line) { return line.starts_with("Edit focus: "); });
    return lines;
  };
  QQuickItem* preview = Item("EditPreviewArea");
  const QPointF middle = preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2));
  Mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton);
  EXPECT_TRUE(Focused("EditTimelineView"));
  std::vector<std::string> lines = focusLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("Edit focus: press on ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(", timeline took focus: True, focused: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("EditTimelineView"), std::string::npos) << lines[0];
  Settle();
  lines = focusLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("Edit focus: after the press, focused: ", 0), 0u) << lines[1];
  Mouse(QEvent::MouseButtonRelease, middle, Qt::NoButton);
  Settle();

  // On a button the press leaves the focus where it was; the release over it moves it.
  Item("EditFootageList")->forceActiveFocus();
  QQuickItem* play = Item("EditPlayButton");
  const QPointF onButton = play->mapToScene(QPointF(play->width() / 2, play->height() / 2));
  Mouse(QEvent::MouseButtonPress, onButton, Qt::LeftButton);
  EXPECT_FALSE(Focused("EditTimelineView"));
  Mouse(QEvent::MouseButtonRelease, onButton, Qt::NoButton);
  Settle();
  EXPECT_TRUE(Focused("EditTimelineView"));
  // The button clicked all the same.
  EXPECT_TRUE(vm_->EditPlaying());
}

// Each toolbar button is enabled exactly while the view model allows its command.
TEST_F(VideoMainPageTest, TheToolbarFollowsTheViewModelsStates) {
  OnVideoWithFakeEngine();
  const std::vector<const char*> buttons = {"EditPlayButton", "EditSplitButton",  "EditJoinButton", "EditDeleteButton",
                                            "EditLinkButton", "EditUnlinkButton", "EditFitButton"};
  struct Case {
    const char* Name;
    std::function<void()> Prepare;
    std::vector<bool> Enabled;  // in the order of `buttons`
  };
  const std::vector<Case> cases = {
      {"an empty project", [] {}, {false, false, false, false, false, false, false}},
      {"a clip and a picture, nothing selected",
       [this] { PlaceClipAndPicture(); },
       {true, false, false, false, false, false, false}},
      {"the playhead inside the clip",
       [this] { vm_->SeekEditPreview(TimeSpan(kTicksPerSecond)); },
       {true, true, false, false, false, false, false}},
      {"the clip selected",
       [this] { vm_->SelectEditSegment(SegmentOf("Numbered")); },
       {true, true, false, true, false, true, false}},
      {"zoomed in", [this] { vm_->ZoomEditTimeline(4, 10, 1000); }, {true, true, false, true, false, true, true}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    test.Prepare();
    Settle();
    for (std::size_t i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(Read(buttons[i], "enabled").toBool(), test.Enabled[i]) << buttons[i];
  }
  EXPECT_EQ(Read("EditPlayGlyph", "glyph").toString(), QString(QChar(0xE768)));
}

// Playback stops whenever the Video tab leaves the screen: hidden, minimised or another tab.
TEST_F(VideoMainPageTest, PlayingStopsWhenTheTabOrTheWindowGoesOffScreen) {
  OnVideoWithFakeEngine();
  PlaceClipAndPicture();
  const struct {
    const char* Name;
    std::function<void()> Hide;
    std::function<void()> Show;
  } cases[] = {
      {"hidden", [this] { Window().hide(); }, [this] { Window().show(); }},
      {"minimised", [this] { Window().showMinimized(); }, [this] { Window().showNormal(); }},
      {"another tab", [this] { Click("RailPhoto"); }, [this] { Click("RailVideo"); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    Click("EditPlayButton");
    ASSERT_TRUE(vm_->EditPlaying());
    test.Hide();
    Settle();
    EXPECT_FALSE(vm_->EditPlaying());
    test.Show();
    Settle();
    ASSERT_TRUE(RunEventsUntil([&] { return Window().isExposed(); }));
  }
}

TEST_F(VideoMainPageTest, WithoutAProjectThePreviewSaysSoAndTheToolbarIsOff) {
  // A file where the projects folder goes: no project can be made.
  testing::WriteText(folder_ / "Projects", "");
  OnVideo(std::make_shared<FakeEditEngine>(*ui_));
  ASSERT_EQ(vm_->OpenEditProject(), nullptr);
  EXPECT_TRUE(Shows("EditEmptyText"));
  EXPECT_EQ(Read("EditEmptyText", "text").toString(), QStringLiteral("No Project is open."));
  EXPECT_FALSE(Shows("EditPreviewView"));
  for (const char* button : {"EditPlayButton", "EditSplitButton", "EditJoinButton", "EditDeleteButton",
                             "EditLinkButton", "EditUnlinkButton", "EditFitButton"}) {
    EXPECT_FALSE(Read(button, "enabled").toBool()) << button;
  }
  EXPECT_FALSE(Shows("EditSilencesButton"));
  Picture("video-main-no-project");
}

}  // namespace
}  // namespace pelmorant
