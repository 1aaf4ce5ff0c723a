/*
 * Drives a PreviewPresenter with a hand-stepped engine and three picture items, and checks what a
 * viewer would see: the feed, its dimming with a note, the ghost and the live-over. Frame() puts a
 * frame into the engine, and RunEventsUntil() keeps Qt's events going until the presenter has
 * reached the awaited state. Expected colours come from converting the same source frame, so
 * pixels can be compared exactly.
 */
#include "Pelmorant.App/controls/PreviewPresenter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "Pelmorant.App/controls/ControlsScene.h"
#include "engine/camera/EngineTestKit.h"
#include "model/frames/PreviewImage.h"

namespace pelmorant::testing {
namespace {

// The three pictures of the preview over a 480x270 frame, the ghost and the live-over hidden; the
// feed unsmoothed, so that each pixel shown is one of the picture's.
constexpr const char* kPictures = R"(
    CameraPicture { objectName: "feed"; width: 480; height: 270; smooth: false }
    CameraPicture { objectName: "ghost"; width: 480; height: 270; visible: false }
    CameraPicture { objectName: "live"; width: 480; height: 270; visible: false }
)";

// A presenter over a stepped engine, its pictures in an offscreen window.
class PresenterRun {
 public:
  PresenterRun()
      : scene_("#000000", kPictures), presenter_([this](const std::string& line) { logged_.push_back(line); }) {
    presenter_.SetFeedPicture(Picture("feed"));
    presenter_.SetGhostPicture(Picture("ghost"));
    presenter_.SetLivePicture(Picture("live"));
    presenter_.Attach(engine_.engine);
  }

  CameraPicture* Picture(const char* name) { return qobject_cast<CameraPicture*>(scene_.Find(name)); }
  void Frame(std::uint64_t seed) {
    engine_.source->Send(seed);
    engine_.Tick();
  }

  SteppedEngine& Engine() { return engine_; }
  PreviewPresenter& Presenter() { return presenter_; }
  ControlsScene& Scene() { return scene_; }

 private:
  SteppedEngine engine_;
  ControlsScene scene_;
  std::vector<std::string> logged_;
  // Declared last, so it is destroyed first, while the pictures, the log and the engine it was
  // given still exist.
  PreviewPresenter presenter_;
};

// Converts the whole frame to read one pixel. Pixel (100, 60) starts at byte 60 * kStride + 400,
// and its bytes lie blue, green, red, while qRgb takes red first.
QRgb Converted(std::span<const std::uint8_t> nv12, int x, int y) {
  std::vector<std::uint8_t> bgra(PreviewImage::kBytes);
  PreviewImage::FromNv12(nv12, bgra);
  const std::uint8_t* pixel = bgra.data() + y * PreviewImage::kStride + x * 4;
  return qRgb(pixel[2], pixel[1], pixel[0]);
}

// Whether `shown`, at half the picture's size, is one of the four picture pixels it stands for.
bool ShowsOneOf(QRgb shown, std::span<const std::uint8_t> nv12, QPoint at) {
  // Halving the size leaves one shown pixel for a block of two by two. The probe (640, 300) is
  // read at (320, 150) and may equal the picture at x 640 or 641 and y 300 or 301.
  for (const QPoint step : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
    if (Converted(nv12, at.x() + step.x(), at.y() + step.y()) == shown) return true;
  }
  return false;
}

TEST(PreviewPresenterTest, TheFeedShowsAtFullOpacityAndDimsWithTheNoteWhileTheEngineStopsWriting) {
  PresenterRun run;
  PatternFrames frames;
  run.Frame(5);
  run.Presenter().SetRunning(true);
  const QImage& picture = run.Picture("feed")->Picture();
  const QRgb expected = Converted(frames.Frame(5), 100, 60);
  ASSERT_TRUE(RunEventsUntil([&] { return picture.pixel(100, 60) == expected; }));
  EXPECT_EQ(run.Presenter().FeedOpacity(), 1.0);
  EXPECT_FALSE(run.Presenter().NoteVisible());
  // On screen the 960x540 picture is scaled to the item's 480x270: the probe at half the place.
  const QImage shown = run.Scene().Window().grabWindow();
  for (const QPoint probe : {QPoint(100, 60), QPoint(640, 300), QPoint(900, 500)}) {
    EXPECT_TRUE(ShowsOneOf(shown.pixel(probe / 2), frames.Frame(5), probe))
        << probe.x() << "," << probe.y() << ": texture painted 1:1, scaled by the scene";
  }

  // The engine's clock jumps by 0.6 s without a new frame, which is enough for the feed to count
  // as stale.
  run.Engine().clocks.Advance(600 * kTicksPerMillisecond);
  ASSERT_TRUE(RunEventsUntil([&] { return run.Presenter().NoteVisible(); }));
  EXPECT_EQ(run.Presenter().FeedOpacity(), 0.25);
  EXPECT_EQ(picture.pixel(100, 60), expected) << "the last picture stays, dimmed";

  run.Frame(6);
  ASSERT_TRUE(RunEventsUntil([&] { return !run.Presenter().NoteVisible(); }));
  EXPECT_EQ(run.Presenter().FeedOpacity(), 1.0);
}

TEST(PreviewPresenterTest, TheSameGhostSetTwiceConvertsOnceAndNoneHidesIt) {
  PresenterRun run;
  PatternFrames frames;
  const BindBytes ghost =
      std::make_shared<const std::vector<std::uint8_t>>(frames.Frame(4).begin(), frames.Frame(4).end());
  run.Presenter().SetGhost(ghost);
  run.Presenter().SetGhost(ghost);
  // The second call passes the same shared bytes and is taken as no change, so the frame is not
  // converted again.
  EXPECT_EQ(run.Presenter().GhostConversions(), 1);
  EXPECT_TRUE(run.Presenter().GhostVisible());
  EXPECT_EQ(run.Picture("ghost")->Picture().pixel(10, 10), Converted(*ghost, 10, 10));
  run.Presenter().SetGhost(nullptr);
  EXPECT_FALSE(run.Presenter().GhostVisible());
  run.Presenter().SetGhost(std::make_shared<const std::vector<std::uint8_t>>(*ghost));
  EXPECT_EQ(run.Presenter().GhostConversions(), 2) << "a new frame of the same bytes is a new ghost";
}

TEST(PreviewPresenterTest, TheFrameKeepsSixteenToNineInsideItsHost) {
  struct Case {
    double hostWidth, hostHeight, width, height;
  };
  // The tighter side decides. A height of 400 allows 400 * 16 / 9 = 711.1, less than 1000; a
  // height of 900 would allow 1600, so the width of 800 rules and gives 800 * 9 / 16 = 450. A side
  // of zero or less gives an empty frame.
  for (const Case& c :
       {Case{1000, 400, 711.1, 400}, Case{800, 900, 800, 450}, Case{0, 300, 0, 0}, Case{-5, 10, 0, 0}}) {
    const QSizeF frame = PreviewPresenter::FitFrame(c.hostWidth, c.hostHeight);
    EXPECT_NEAR(frame.width(), c.width, 0.1) << c.hostWidth << "x" << c.hostHeight;
    EXPECT_NEAR(frame.height(), c.height, 0.1) << c.hostWidth << "x" << c.hostHeight;
  }
}

TEST(PreviewPresenterTest, NotWantingTheLiveOverHidesItAtOnceAndStopsTheEnginesKeep) {
  PresenterRun run;
  run.Frame(1);
  run.Presenter().SetLiveOverWanted(true);
  run.Presenter().SetRunning(true);
  // The request reaches the engine within the calls above, so it is checked without running
  // events.
  EXPECT_TRUE(run.Engine().engine->LivePreviewWanted());
  ASSERT_TRUE(RunEventsUntil([&] { return run.Presenter().FeedOpacity() == 1.0; }));
  EXPECT_FALSE(run.Presenter().LiveOverVisible()) << "no Stand-In shown: no live frame kept";
  run.Presenter().SetLiveOverWanted(false);
  EXPECT_FALSE(run.Engine().engine->LivePreviewWanted());
}

TEST(PreviewPresenterTest, StoppingWhileReadingThenDisposingTheEngineLeavesNoRead) {
  PresenterRun run;
  run.Frame(1);
  run.Presenter().SetRunning(true);
  // Makes sure that reading has begun, so that Stop() has a running feed to end.
  ASSERT_TRUE(RunEventsUntil([&] { return run.Presenter().FeedReads() > 0; }));
  run.Presenter().Stop();
  run.Engine().engine->DisposeAsync().Wait();
  run.Engine().engine.reset();
  const std::uint64_t reads = run.Presenter().FeedReads();
  // Delivers what may still be queued from before the stop, so a leftover event that led to a read
  // would show in the count.
  QCoreApplication::processEvents();
  EXPECT_EQ(run.Presenter().FeedReads(), reads);
}

}  // namespace
}  // namespace pelmorant::testing
