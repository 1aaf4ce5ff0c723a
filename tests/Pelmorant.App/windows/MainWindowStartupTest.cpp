/*
 * Drives the window through its life before a view model is attached: starting, failing with a
 * retry, closing to hidden and quitting, and its first size at two screen scales. ShowStarting and
 * ShowStartupError switch the same startup panel between its states, and the tests read the
 * panel's elements after Settle. The scaled size is checked in a second process, which the last
 * test starts and whose exit status it reports.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "Pelmorant.App/windows/MainWindowScene.h"

namespace pelmorant {
namespace {

using MainWindowStartupTest = testing::MainWindowScene;

TEST_F(MainWindowStartupTest, StartingShowsTheRingAndNoRetry) {
  window_->ShowStarting();
  Settle();
  EXPECT_TRUE(Shows("StartupPanel"));
  EXPECT_FALSE(Shows("MainContent"));
  EXPECT_FALSE(Shows("ChooserArea"));
  EXPECT_TRUE(Shows("ProgressRing"));
  EXPECT_TRUE(Read("ProgressRing", "running").toBool());
  EXPECT_EQ(Read("StartupTitle", "text").toString(), QStringLiteral("Starting Pelmorant…"));
  EXPECT_EQ(Read("StartupMessage", "text").toString(), QString());
  EXPECT_FALSE(Shows("RetryButton"));
  EXPECT_EQ(Window().title(), "Pelmorant");
  EXPECT_EQ(Read("TitleText", "text").toString(), "Pelmorant");
  Picture("main-window-starting");
  // A second window on the same QML engine; the true passed here, where the fixture passes false,
  // is what puts the test mode into both titles.
  const MainWindow testRun(engine_, true);
  EXPECT_EQ(testRun.Window().title(), "Pelmorant (test mode)");
  EXPECT_EQ(testRun.Element("TitleText")->property("text").toString(), "Pelmorant (test mode)");
}

TEST_F(MainWindowStartupTest, AFailedStartShowsItsMessageAndAFocusedRetryThatAsksOnce) {
  const std::string hint =
      "Another Pelmorant (or a developer tool such as pelmorant-camera-host) may already be running the camera. Quit "
      "it, then Retry.\n\n";
  const std::string held = "Could not create the Pelmorant virtual camera: the name is in use.";
  // The hint is put in front only when the message begins with exactly "Could not create the
  // Pelmorant virtual camera". The second row shows that nothing need follow it; other letter case
  // or a leading space leaves the message as it was.
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {held, hint + held},
      {"Could not create the Pelmorant virtual camera", hint + "Could not create the Pelmorant virtual camera"},
      {"could not create the Pelmorant virtual camera: in use.",
       "could not create the Pelmorant virtual camera: in use."},
      {"Could not create the pelmorant Virtual Camera", "Could not create the pelmorant Virtual Camera"},
      {"The Output Feed could not be made.", "The Output Feed could not be made."},
      {" Could not create the Pelmorant virtual camera", " Could not create the Pelmorant virtual camera"},
  };
  int retries = 0;
  window_->RetryRequested.Subscribe([&retries] { ++retries; });
  for (const auto& each : cases) {
    SCOPED_TRACE(each.message);
    // Going back to the starting state makes each row prove anew that the ring stops and that the
    // Retry button takes the focus.
    window_->ShowStarting();
    window_->ShowStartupError(each.message);
    Settle();
    EXPECT_FALSE(Shows("ProgressRing"));
    EXPECT_FALSE(Read("ProgressRing", "running").toBool());
    EXPECT_EQ(Read("StartupTitle", "text").toString(), "Pelmorant could not start");
    EXPECT_EQ(Read("StartupMessage", "text").toString().toStdString(), each.shown);
    EXPECT_TRUE(Shows("RetryButton"));
    EXPECT_EQ(Read("RetryButton", "text").toString(), "Retry");
    EXPECT_TRUE(Focused("RetryButton"));
  }
  window_->ShowStartupError(held);
  Picture("main-window-startup-error");
  Click("RetryButton");
  // The error was shown seven times, six rows and once more, yet one click asks once: showing it
  // again adds no further request.
  EXPECT_EQ(retries, 1);
}

TEST_F(MainWindowStartupTest, ClosingHidesTheWindowAndItLivesOn) {
  window_->ShowStarting();
  // A refused close returns false and only hides the window. PrepareToQuit below is what lets the
  // same call succeed, so it has to come before the last close.
  EXPECT_FALSE(Window().close());
  Settle();
  EXPECT_FALSE(Window().isVisible());
  window_->ShowAndActivate();
  EXPECT_TRUE(testing::RunEventsUntil([this] { return Window().isVisible() && Window().isExposed(); }));
  window_->PrepareToQuit();
  EXPECT_TRUE(Window().close());
}

TEST_F(MainWindowStartupTest, TheFrameOpensAt1280By800WithAMinimumOf900By670) {
  // The sizes below are in logical pixels and hold for an unscaled screen, so another scale stops
  // the test here.
  ASSERT_DOUBLE_EQ(window_->WindowScale(), 1.0);
  EXPECT_EQ(Window().size(), QSize(1280, 800));
  EXPECT_EQ(Window().minimumSize(), QSize(900, 670));
}

// At a scale of 1.5 (its own process: the scale is read when the application starts) the frame
// is 1920x1200 device pixels with a minimum of 1350x1005.
TEST_F(MainWindowStartupTest, AtScale1Point5TheFrameIs1920By1200) {
  // Without the variable this process has the ordinary scale and the checks would fail, so the
  // test runs only when PassesScaled starts it.
  if (!std::getenv("PELMORANT_SCALED_WINDOW_RUN")) GTEST_SKIP() << "runs in the scaled process";
  EXPECT_DOUBLE_EQ(window_->WindowScale(), 1.5);
  // Only a logical width of 1280 gives 1920 here (1281 would give 1921), so the logical frame is
  // the same as at scale 1.
  EXPECT_EQ(static_cast<int>(Window().width() * 1.5), 1920);
  EXPECT_EQ(static_cast<int>(Window().height() * 1.5), 1200);
  EXPECT_EQ(static_cast<int>(Window().minimumWidth() * 1.5), 1350);
  EXPECT_EQ(static_cast<int>(Window().minimumHeight() * 1.5), 1005);
}

TEST(MainWindowScaleTest, AScaledScreenGetsTheScaledFrame) {
  // Keeps the scaled process from starting another one should its filter ever include this test.
  if (std::getenv("PELMORANT_SCALED_WINDOW_RUN")) GTEST_SKIP() << "this is the scaled process";
  EXPECT_TRUE(testing::PassesScaled("MainWindowStartupTest.AtScale1Point5TheFrameIs1920By1200"));
}

}  // namespace
}  // namespace pelmorant
