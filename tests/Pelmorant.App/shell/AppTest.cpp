/*
 * Drives App through its dispatcher and checks where errors end up: in the log, in the error bar
 * once there is one, or in a message box followed by a quit. The fixture's hooks and bar callback
 * record texts and count quits in place of real windows. A test opens the log and sets the bar
 * only when its case needs them, then runs Qt's events until the posted work is done.
 */
#include "Pelmorant.App/shell/App.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pelmorant.App/shell/QtDispatcher.h"
#include "model/time/TimeProvider.h"
#include "support/Files.h"
#include "support/QmlScene.h"
#include "support/RunEventsUntil.h"
#include "support/TempFolder.h"

namespace pelmorant {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::RunEventsUntil;
using testing::TempFolder;

// The application object offscreen, with a placeholder for the error bar (no window yet) and
// the message box and the quit replaced.
class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    // The Qt application has to exist before the dispatcher and the App that work on its event
    // loop.
    EnsureGuiApplication();
    app_ = std::make_unique<App>(std::make_shared<QtDispatcher>(),
                                 App::Hooks{.ShowErrorBox = [this](const std::string& text) { boxes_.push_back(text); },
                                            .Quit = [this] { ++quits_; }});
  }

  void OpenLog(const fs::path& path) {
    app_->OpenLog(std::make_shared<RollingLog>(path, 1'048'576, std::make_shared<SystemTimeProvider>()));
  }
  void ShowErrorsInBar() {
    app_->SetErrorBar([this](const std::string& text) { bar_.push_back(text); });
  }
  // Lets everything posted so far run.
  void RunPosted() {
    bool reached = false;
    app_->Ui()->Post([&] { reached = true; });
    // A failed ASSERT returns from this helper only, so the calling test still goes on to its own
    // checks.
    ASSERT_TRUE(RunEventsUntil([&] { return reached; }));
  }
  fs::path LogPath() const { return folder_ / "logs" / "app.log"; }

  const TempFolder folder_;
  std::unique_ptr<App> app_;
  std::vector<std::string> boxes_, bar_;
  int quits_ = 0;
};

TEST_F(AppTest, AThrowingPostIsLoggedAndShownInTheErrorBarAndLaterPostsRun) {
  OpenLog(LogPath());
  ShowErrorsInBar();
  bool later = false;
  app_->Ui()->Post([] { throw std::runtime_error("the switch broke"); });
  // Posted after the throwing one, so reaching it shows that the exception did not stop the
  // dispatcher.
  app_->Ui()->Post([&] { later = true; });
  ASSERT_TRUE(RunEventsUntil([&] { return later; }));
  EXPECT_EQ(bar_,
            std::vector<std::string>{"Something went wrong: the switch broke (details in " + LogPath().string() + ")"});
  // The search starts after the changing part of the time stamp, so the test does not depend on
  // the clock.
  EXPECT_NE(ReadText(LogPath()).find("Z Unhandled exception (UI): std::runtime_error: the switch broke\r\n"),
            std::string::npos);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(quits_, 0);
}

TEST_F(AppTest, BeforeTheErrorBarExistsAnErrorShowsTheBoxAndQuits) {
  OpenLog(LogPath());
  // ShowErrorsInBar is not called in this test, so App has no bar to use and treats the error as a
  // failed start.
  app_->Ui()->Post([] { throw std::runtime_error("no preferences"); });
  RunPosted();
  EXPECT_EQ(boxes_,
            std::vector<std::string>{"Pelmorant could not start: no preferences\n\nDetails: " + LogPath().string()});
  EXPECT_EQ(quits_, 1);
}

TEST_F(AppTest, AForgottenTaskThatFailsIsLoggedAndShown) {
  OpenLog(LogPath());
  ShowErrorsInBar();
  // The unreachable co_return is what makes the lambda a coroutine. Without it the exception would
  // be thrown by the call itself, before Forget had a task to watch.
  app_->Forget([]() -> Task<> {
    throw std::runtime_error("export failed");
    co_return;
  }());
  RunPosted();
  EXPECT_EQ(bar_,
            std::vector<std::string>{"Something went wrong: export failed (details in " + LogPath().string() + ")"});
  EXPECT_NE(ReadText(LogPath()).find("Z Unobserved task exception: std::runtime_error: export failed\r\n"),
            std::string::npos);
  EXPECT_EQ(quits_, 0);
}

TEST_F(AppTest, OnlyTheFirstLogFailureOfTheRunIsShown) {
  fs::create_directories(LogPath());  // a folder where the file should be: every write fails
  OpenLog(LogPath());
  ShowErrorsInBar();
  app_->Log("one");
  app_->Log("two");
  RunPosted();
  // Both lines fail to be written, but the bar holds one message. Its ending is the system's text
  // for opening a folder as a file.
  EXPECT_EQ(bar_, std::vector<std::string>{"Could not write the log " + LogPath().string() + ": Is a directory"});
}

TEST_F(AppTest, LinesBeforeTheLogOpensAreDropped) {
  app_->Log("too early");
  EXPECT_EQ(app_->LogPath(), "");
  OpenLog(LogPath());
  app_->Log("in time");
  // The file is read without running events first, so this relies on the line being written by the
  // time Log returns.
  const std::string text = ReadText(LogPath());
  EXPECT_EQ(text.find("too early"), std::string::npos);
  EXPECT_NE(text.find("Z in time\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pelmorant
