/*
 * Checks that the preview shows the frames the engine writes, and that it reads them only while
 * they can be seen. Tick makes the engine write a frame, a preview thread reads and converts it,
 * and the result is posted to the window, so tests pump events until the effect appears. Staleness
 * is brought about by moving the test clock forward without a tick. FeedReads is the shared
 * measure of whether the reading goes on, has paused or has ended.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "Pelmorant.App/controls/CameraPicture.h"
#include "Pelmorant.App/controls/PreviewPresenter.h"
#include "Pelmorant.App/windows/MainWindowScene.h"
#include "model/frames/PreviewImage.h"
#include "platform/timing/WaitableTimer.h"
#include "support/PatternFrames.h"

namespace pelmorant {
namespace {

using testing::RunEventsUntil;

// Converts the whole frame and picks out one pixel, so x and y must lie inside the 960x540
// picture. The bytes are in the order blue, green, red, hence the indices 2, 1, 0. For (100, 60)
// the pixel starts 400 bytes into row 60.
QRgb Converted(std::span<const std::uint8_t> nv12, int x, int y) {
  std::vector<std::uint8_t> bgra(PreviewImage::kBytes);
  PreviewImage::FromNv12(nv12, bgra);
  const std::uint8_t* pixel = bgra.data() + y * PreviewImage::kStride + x * 4;
  return qRgb(pixel[2], pixel[1], pixel[0]);
}

class MainWindowPreviewTest : public testing::MainWindowScene {
 protected:
  PreviewPresenter& Preview() const { return window_->Preview(); }
  CameraPicture& Shown(const char* name) const { return *qobject_cast<CameraPicture*>(Item(name)); }

  // Ticks the engine until `done` holds (each turn a fresh camera frame 1/30 s later). Each turn
  // waits for the preview thread's next read: ticks back to back would rewrite the Output Feed
  // while it is read, and a read that two writes overlap is dropped, so nothing new would show.
  bool TickUntil(const std::function<bool()>& done) {
    return RunEventsUntil([&] {
      // Counted before the tick, so that a read that follows the tick at once is not missed.
      const std::uint64_t reads = Preview().FeedReads();
      Tick();
      RunEventsUntil([&] { return done() || Preview().FeedReads() > reads; });
      return done();
    });
  }
  // Ten frame periods of the preview pass, and what they posted is shown.
  void TenFramePeriods() {
    WaitableTimer timer;
    // Real waits, in contrast to the test clock: the preview thread needs actual time in which it
    // could read.
    for (int frame = 0; frame < 10; ++frame) timer.Wait(333'333);
    Settle();
  }
  // Whether the window shows, at the picture point `at` (960x540) of the unsmoothed output picture,
  // that point's converted colour or one of its neighbours'.
  bool ShowsPatternAt(const QImage& window, std::span<const std::uint8_t> nv12, QPoint at) const {
    const QQuickItem& frame = *Item("PreviewFrame");
    const double scale = frame.width() / PreviewImage::kWidth;
    // Half a scaled pixel is added to aim at the middle of the point. In a frame 480 wide the
    // scale is 0.5, so (100, 60) lands at (50.25, 30.25) from the frame's corner before it is
    // mapped to the window.
    const QPoint shown = frame.mapToScene(QPointF(at) * scale + QPointF(scale / 2, scale / 2)).toPoint();
    const QRgb pixel = window.pixel(shown) & 0xFFFFFF;
    // Rounding to whole window pixels can land one picture pixel off, so the eight neighbours
    // count too. Points must therefore stay at least one pixel away from the picture's edge.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if ((Converted(nv12, at.x() + dx, at.y() + dy) & 0xFFFFFF) == pixel) return true;
      }
    }
    return false;
  }

  testing::PatternFrames frames_;
};

TEST_F(MainWindowPreviewTest, ThePatternShowsAndDimsWithTheNoteWhileTheEngineStopsWriting) {
  Attached();
  Tick();
  ASSERT_TRUE(Preview().Running()) << "Clips shows the camera";
  // The expected colour comes from the same pattern and seed as the camera's frame, put through
  // the same conversion, so the two can be compared exactly.
  const QRgb expected = Converted(frames_.Frame(seed_), 100, 60);
  ASSERT_TRUE(RunEventsUntil([&] { return Shown("OutputPicture").Picture().pixel(100, 60) == expected; }));
  EXPECT_DOUBLE_EQ(Read("OutputPicture", "opacity").toDouble(), 1.0);
  EXPECT_FALSE(Shows("FeedStateText"));
  EXPECT_FALSE(Shows("GhostPicture")) << "no Clip, no ghost";
  // Smoothing would blend neighbouring pixels when the picture is scaled, and the blend might
  // match none of the converted colours. It is turned on again after the probes.
  Item("OutputPicture")->setSmooth(false);
  const QImage window = Picture("preview-clips-live");
  for (const QPoint probe : {QPoint(100, 60), QPoint(480, 270), QPoint(900, 500)}) {
    EXPECT_TRUE(ShowsPatternAt(window, frames_.Frame(seed_), probe)) << probe.x() << "," << probe.y();
  }
  Item("OutputPicture")->setSmooth(true);

  // 600 ms pass on the test clock without a tick, so the last frame grows stale: the note appears
  // and the opacity falls from 1.0 to 0.25.
  clocks_.Advance(600 * kTicksPerMillisecond);
  ASSERT_TRUE(RunEventsUntil([&] { return Shows("FeedStateText"); }));
  EXPECT_DOUBLE_EQ(Read("OutputPicture", "opacity").toDouble(), 0.25);
  EXPECT_EQ(Shown("OutputPicture").Picture().pixel(100, 60), expected) << "the last picture stays, dimmed";
  Picture("preview-stale-dimmed");

  // One new frame is enough to take the note away and restore full opacity.
  Tick();
  ASSERT_TRUE(RunEventsUntil([&] { return !Shows("FeedStateText"); }));
  EXPECT_DOUBLE_EQ(Read("OutputPicture", "opacity").toDouble(), 1.0);
}

TEST_F(MainWindowPreviewTest, TheFeedIsReadOnlyWhileTheWindowShowsACameraTab) {
  Attached();
  Tick();
  ASSERT_TRUE(RunEventsUntil([&] { return Preview().FeedReads() > 0; }));
  struct Case {
    const char* Step;
    std::function<void()> Do;
    bool Reads;
  };
  // The order matters, as each step starts from the state the one before left: "shown again"
  // undoes the minimising, and "shown from the tray" undoes the close.
  const Case cases[] = {
      {"Overlays", [&] { Click("RailOverlays"); }, true},
      {"Settings", [&] { Click("RailSettings"); }, false},
      {"Camera", [&] { Click("RailCamera"); }, true},
      {"Recording", [&] { Click("RailRecording"); }, false},
      {"Clips", [&] { Click("RailClips"); }, true},
      {"minimised", [&] { Window().showMinimized(); }, false},
      {"shown again", [&] { window_->ShowAndActivate(); }, true},
      {"closed to the tray", [&] { Window().close(); }, false},
      {"shown from the tray", [&] { window_->ShowAndActivate(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Step);
    c.Do();
    Settle();
    EXPECT_EQ(Preview().Running(), c.Reads);
    if (c.Reads) {
      // The count keeps growing over all the steps, so a step is judged by the change since it
      // began and not by the total.
      const std::uint64_t before = Preview().FeedReads();
      EXPECT_TRUE(RunEventsUntil([&] { return Preview().FeedReads() > before; }));
    } else {
      // At most the read under way when the gate closed.
      const std::uint64_t before = Preview().FeedReads();
      TenFramePeriods();
      EXPECT_LE(Preview().FeedReads(), before + 1);
    }
  }
}

TEST_F(MainWindowPreviewTest, AStandInWithShowMeShowsTheLiveOverButNeverWithTheNote) {
  MainViewModel& vm = AttachedWithClip();
  Tick();
  vm.SetShowMeDuringStandIn(true);
  // The option is already on, but while the camera is live the output shows the same person, so
  // nothing is laid over it.
  EXPECT_FALSE(Shows("LiveOverPicture")) << "live: nothing to show over";
  vm.Switch();
  ASSERT_TRUE(TickUntil([&] { return vm.Indicator() == IndicatorKind::StandIn; }));
  ASSERT_TRUE(vm.ShowLiveOverClip());
  EXPECT_TRUE(cameraEngine_->LivePreviewWanted());
  ASSERT_TRUE(TickUntil([&] { return Shows("LiveOverPicture"); }));
  EXPECT_FALSE(Shows("FeedStateText"));
  EXPECT_FALSE(Shows("GhostPicture")) << "the ghost is for Live only";
  EXPECT_TRUE(Shows("GhostCaptionFrame"));
  EXPECT_EQ(Read("GhostCaption", "text").toString(), "You, faint, over the Clip. Only you see this.");
  Picture("preview-stand-in-live-over");

  // No tick during these 600 ms, so the output goes stale while the live picture is still wanted.
  // The note has to win over it.
  clocks_.Advance(600 * kTicksPerMillisecond);
  ASSERT_TRUE(RunEventsUntil([&] { return Shows("FeedStateText"); }));
  EXPECT_FALSE(Shows("LiveOverPicture")) << "never with the note";

  vm.SetShowMeDuringStandIn(false);
  // The engine must be told as well, or it would go on making a live picture that nobody shows.
  EXPECT_FALSE(cameraEngine_->LivePreviewWanted());
}

TEST_F(MainWindowPreviewTest, TheSameGhostSetTwiceConvertsOnce) {
  MainViewModel& vm = AttachedWithClip();
  Tick();
  ASSERT_TRUE(vm.GhostFrame()) << "on Clips while live";
  EXPECT_TRUE(Shows("GhostPicture"));
  EXPECT_EQ(Preview().GhostConversions(), 1);
  // Announces the ghost twice more with the frame unchanged. The count has to stay at 1, because
  // the converted picture is reused.
  vm.GhostUpdated();
  vm.GhostUpdated();
  EXPECT_EQ(Preview().GhostConversions(), 1);
  EXPECT_EQ(Read("GhostCaption", "text").toString(), "\"Wave\" starts here. Only you see this.");
  Click("RailCamera");
  EXPECT_FALSE(Shows("GhostPicture")) << "the ghost belongs to the Clips tab";
}

TEST_F(MainWindowPreviewTest, TheFrameKeepsSixteenToNineInsideItsHost) {
  Attached();
  QQuickItem* host = Item("PreviewHost");
  struct Case {
    double HostWidth, HostHeight, Width, Height;
  };
  // The tighter side decides. In 1000x400 the full width would need a height of 562.5, so the
  // height rules and the width is 400 * 16 / 9 = 711.1. In 800x900 the width rules and the height
  // is 800 * 9 / 16 = 450.
  for (const Case& c : {Case{1000, 400, 711.1, 400}, Case{800, 900, 800, 450}}) {
    host->setSize(QSizeF(c.HostWidth, c.HostHeight));
    EXPECT_NEAR(Read("PreviewFrame", "width").toDouble(), c.Width, 0.1) << c.HostWidth << "x" << c.HostHeight;
    EXPECT_NEAR(Read("PreviewFrame", "height").toDouble(), c.Height, 0.1) << c.HostWidth << "x" << c.HostHeight;
  }
}

TEST_F(MainWindowPreviewTest, PreparingToQuitWhileReadingThenDisposingTheEngineEndsEveryRead) {
  Attached();
  Tick();
  // Waits for more than two reads, so that quitting interrupts a preview in full run and not one
  // that has yet to start.
  ASSERT_TRUE(RunEventsUntil([&] { return Preview().FeedReads() > 2; }));
  window_->PrepareToQuit();
  EXPECT_FALSE(Preview().Running());
  // The count must not move at all from here, not even by one: no read may be under way when
  // PrepareToQuit returns, since the engine is disposed next.
  const std::uint64_t reads = Preview().FeedReads();
  cameraEngine_->DisposeAsync().Wait();
  TenFramePeriods();
  EXPECT_EQ(Preview().FeedReads(), reads);
  window_->ShowAndActivate();
  EXPECT_FALSE(Preview().Running()) << "quitting keeps the preview idle";
}

TEST_F(MainWindowPreviewTest, ThePreviewAndTheChipShowTheSameOneBadge) {
  MainViewModel& vm = AttachedWithClip();
  const std::array<const char*, 4> kinds = {"Live", "StandIn", "Switching", "CameraUnavailable"};
  // Goes through all four kinds for both the chip and the preview, so that a badge left over from
  // the previous state fails as well as a missing one.
  const auto expectOne = [&](const char* shown) {
    for (const char* kind : kinds) {
      const bool expected = std::string(kind) == shown;
      EXPECT_EQ(Shows((std::string(kind) + "Badge").c_str()), expected) << "chip " << kind;
      EXPECT_EQ(Shows((std::string("Preview") + kind + "Badge").c_str()), expected) << "preview " << kind;
    }
    EXPECT_EQ(Read("PreviewLiveText", "text"), Read("LiveText", "text"));
  };
  Tick();
  expectOne("Live");
  vm.Switch();
  // Switching lasts just for a while, so the ticks stop as soon as it is seen. Waiting for StandIn
  // straight away would run past it.
  ASSERT_TRUE(TickUntil([&] { return vm.Indicator() == IndicatorKind::Switching; }));
  expectOne("Switching");
  ASSERT_TRUE(TickUntil([&] { return vm.Indicator() == IndicatorKind::StandIn; }));
  expectOne("StandIn");
  vm.Switch();
  ASSERT_TRUE(TickUntil([&] { return vm.Indicator() == IndicatorKind::Live; }));
  LoseCamera();
  expectOne("CameraUnavailable");
}

}  // namespace
}  // namespace pelmorant
