/*
 * Runs lists of quit steps on a hand-driven dispatcher and clock and checks their order, their log
 * lines and the mark for work left running. Steps record their names in one vector and the
 * runner's lines go to another, so the tests can compare what ran with what was reported. Time
 * passes only when a test advances the clock, so a step's limit runs out exactly when the test
 * says so.
 */
#include "Pelmorant.App/shell/QuitSteps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/core/AsyncEvent.h"
#include "model/core/ManualDispatcher.h"
#include "support/ManualClock.h"
#include "support/StartedTask.h"

namespace pelmorant {
namespace {

class QuitStepsTest : public ::testing::Test {
 protected:
  QuitStep Step(std::string name, bool fails = false) {
    return {.Name = name, .Run = [this, name, fails]() -> Task<> {
              // Recorded before the throw, so a failing step still shows up among those that ran.
              ran_.push_back(name);
              if (fails) throw std::runtime_error(name + " broke");
              co_return;
            }};
  }

  ManualDispatcher ui_;
  testing::ManualClock clock_;
  std::vector<std::string> ran_;
  std::vector<std::string> log_;
  // Must stay last: it is built from the clock and the dispatcher, and its callback writes to
  // log_.
  QuitSteps steps_{clock_, ui_, [this](const std::string& line) { log_.push_back(line); }};
};

TEST_F(QuitStepsTest, AFailingStepIsLoggedWithItsTextAndTheLaterStepsStillRun) {
  QuitStep markup = Step("stopping Markup", true);
  markup.FailureText = "Quit: stopping Markup failed: ";
  QuitStep ink = Step("closing Screen Ink", true);
  ink.FailureText = "Screen Ink did not close cleanly: ";
  ink.MessageOnly = true;
  std::vector<QuitStep> list;
  list.push_back(Step("closing the Bubble"));
  list.push_back(std::move(markup));
  list.push_back(Step("hiding the Stand-In border", true));
  list.push_back(std::move(ink));
  list.push_back(Step("stopping the engine"));
  testing::StartedTask<void>(steps_.RunAsync(std::move(list))).Wait(ui_);

  EXPECT_EQ(ran_, (std::vector<std::string>{"closing the Bubble", "stopping Markup", "hiding the Stand-In border",
                                            "closing Screen Ink", "stopping the engine"}));
  // Three of the five steps fail, one line each. The first two are checked by their start, and the
  // one with MessageOnly as a whole, since just the exception's message follows its text.
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[0].rfind("Quit: stopping Markup failed: ", 0), 0u) << log_[0];
  EXPECT_NE(log_[0].find("stopping Markup broke"), std::string::npos) << log_[0];
  EXPECT_EQ(log_[1].rfind("Quit: hiding the Stand-In border failed: ", 0), 0u) << log_[1];
  EXPECT_EQ(log_[2], "Screen Ink did not close cleanly: closing Screen Ink broke");
  EXPECT_FALSE(steps_.LeftWorkRunning());
}

TEST_F(QuitStepsTest, ABoundedStepPastItsLimitIsLeftRunningAndMarked) {
  AsyncEvent never;
  std::vector<QuitStep> list;
  // Waits for an event that is not set until the test's end, so only the limit can end the wait.
  // 50,000,000 ticks are the 5 s of the line, at 10,000,000 ticks a second.
  list.push_back({.Name = "stopping Edit",
                  .Run = [&]() -> Task<> { co_await never.WaitAsync(ui_); },
                  .LimitTicks = 50'000'000,
                  .OverLimitLine = "Quit: Edit's export or preview did not stop within 5 s; exiting anyway."});
  list.push_back(Step("stopping the engine"));
  bool done = false;
  // The coroutine uses the lambda's captures after it first suspends, so the lambda is a named
  // local that outlives the run.
  auto run = [&]() -> Task<> {
    co_await steps_.RunAsync(std::move(list));
    done = true;
  };
  StartDetached(run(), nullptr);
  ui_.RunPending();
  EXPECT_FALSE(done);
  // The limit counts from when it is armed; advancing the clock earlier would use up the time
  // before the wait began.
  ASSERT_TRUE(clock_.WaitUntilArmedFor(50'000'000));
  clock_.Advance(50'000'000);
  ui_.RunUntil([&] { return done; });
  EXPECT_EQ(log_, std::vector<std::string>{"Quit: Edit's export or preview did not stop within 5 s; exiting anyway."});
  EXPECT_EQ(ran_, std::vector<std::string>{"stopping the engine"});
  EXPECT_TRUE(steps_.LeftWorkRunning());
  never.Set();  // the abandoned work ends later without harm
  ui_.RunPending();
}

TEST_F(QuitStepsTest, ABoundedStepThatEndsInTimeGivesItsOwnOutcome) {
  for (const bool fails : {false, true}) {
    // Both rounds share one runner and its vectors, so the records of the first must go before the
    // second.
    ran_.clear();
    log_.clear();
    QuitStep bounded = Step("stopping Edit", fails);
    bounded.FailureText = "Quit: stopping Edit failed: ";
    bounded.LimitTicks = 50'000'000;
    std::vector<QuitStep> list;
    list.push_back(std::move(bounded));
    testing::StartedTask<void>(steps_.RunAsync(std::move(list))).Wait(ui_);
    EXPECT_EQ(ran_, std::vector<std::string>{"stopping Edit"});
    // The clock never moves, so the limit cannot pass: success logs nothing, and a failure logs
    // its one line as an unbounded step would.
    EXPECT_EQ(log_.size(), fails ? 1u : 0u);
    EXPECT_FALSE(steps_.LeftWorkRunning());
  }
}

}  // namespace
}  // namespace pelmorant
