/*
 * Quits while an Edit blur refuses to stop, and checks that the quit logs this after five seconds
 * and goes on to its next step. Two timelines are kept apart: the manual dispatcher runs the
 * tasks, and the manual clock alone decides when the time limit passes. The blur is released only
 * after the quit has ended, to show that the abandoned job still finishes and the editing engine
 * is disposed of after it.
 */
#include "Pelmorant.App/shell/EditQuitStep.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/FakeVideoBlurrer.h"
#include "support/ManualClock.h"
#include "support/StartedTask.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// The quit's Edit step over the main view model, with a blur that ignores its cancellation.
class EditQuitStepTest : public EditTimelineTest {
 protected:
  EditQuitStepTest() { vm_->SetVideoBlurrer(blurrer_); }

  std::shared_ptr<FakeVideoBlurrer> blurrer_ = std::make_shared<FakeVideoBlurrer>(*ui_);
  ManualClock quitClock_;
  std::vector<std::string> quitLog_;
  // Takes the quit clock and logs into quitLog_, so both are declared above it.
  QuitSteps quit_{quitClock_, *ui_, [this](const std::string& line) { quitLog_.push_back(line); }};
};

TEST_F(EditQuitStepTest, AJobIgnoringItsCancellationIsLeftRunningAfterFiveSeconds) {
  TwoPlacedClips();
  blurrer_->Hold = blurrer_->IgnoreCancellation = true;
  vm_->SelectEditSegment(SegmentsOf("Video 1").at(0).Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  vm_->SetEditBlurRect(PixelRect{0, 0, 64, 64});
  const StartedTask<bool> blurring(vm_->ApplyEditBlurAsync());
  // The quit must meet a job already under way, so the test first waits until the blurrer holds
  // it.
  ui_->RunUntil([&] { return blurrer_->Held() == 1; });

  bool engineStopped = false;
  std::vector<QuitStep> steps;
  steps.push_back(EditQuitStep([this]() -> Task<> { co_await vm_->ShutDownEditAsync(); }));
  // A second step that only sets a flag, to show that giving up on the first does not end the
  // quit.
  steps.push_back({.Name = "stopping the engine", .Run = [&]() -> Task<> {
                     engineStopped = true;
                     co_return;
                   }});
  const StartedTask<void> quitting(quit_.RunAsync(std::move(steps)));
  ui_->RunPending();
  EXPECT_FALSE(quitting.Done());
  // The clock may move only once the quit has armed its time limit; an earlier advance would not
  // count towards it and the quit would go on waiting.
  ASSERT_TRUE(quitClock_.WaitUntilArmedFor(5 * kTicksPerSecond));
  quitClock_.Advance(5 * kTicksPerSecond);
  quitting.Wait(*ui_);
  EXPECT_EQ(quitLog_,
            std::vector<std::string>{"Quit: Edit's export or preview did not stop within 5 s; exiting anyway."});
  EXPECT_TRUE(quit_.LeftWorkRunning());
  EXPECT_TRUE(engineStopped);
  // The blur is still running at this point, so the editing engine must not have been disposed of
  // yet.
  EXPECT_TRUE(editEngine_->CallsOf("Dispose").empty());

  // The job left behind still ends through its own finish, and the engine goes after it.
  blurrer_->Finish();
  EXPECT_TRUE(blurring.Wait(*ui_));
  ui_->RunUntil([&] { return !editEngine_->CallsOf("Dispose").empty(); });
  EXPECT_FALSE(vm_->EditBlurring());
}

}  // namespace
}  // namespace pelmorant
