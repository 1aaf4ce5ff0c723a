/*
 * Checks how the edit part of the view model shuts down while an export, a shrink, a blur and a
 * silence search are still running. The fakes hold each job open, stop callbacks record the order
 * of the cancellations, and the test then ends the jobs one at a time. The engine may be disposed
 * only once the last of them has ended, because disposal is counted after each finish. A second
 * test lets the disposal itself fail.
 */
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "support/FakeSoundLevels.h"
#include "support/FakeVideoBlurrer.h"
#include "support/FakeVideoShrinker.h"
#include "support/StartedTask.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class EditShutdownTest : public EditTimelineTest {
 protected:
  EditShutdownTest() {
    vm_->SetVideoShrinker(shrinker_);
    vm_->SetVideoBlurrer(blurrer_);
    vm_->SetSoundLevels(levels_);
  }
  // Records `name` when the token's stop is requested.
  void OnStop(const std::stop_token& token, std::string name) {
    // A stop callback runs inside the call that requests the stop, so the order of names in
    // stopped_ is the order in which the jobs were cancelled.
    stops_.emplace_back(token, [this, name] { stopped_.push_back(name); });
  }
  std::size_t Disposals() const { return editEngine_->CallsOf("Dispose").size(); }

  std::shared_ptr<FakeVideoShrinker> shrinker_ = std::make_shared<FakeVideoShrinker>(*ui_);
  std::shared_ptr<FakeVideoBlurrer> blurrer_ = std::make_shared<FakeVideoBlurrer>(*ui_);
  std::shared_ptr<FakeSoundLevels> levels_ = std::make_shared<FakeSoundLevels>(*ui_);
  // A stop_callback can be neither copied nor moved; a list builds each one in place and never
  // relocates it.
  std::list<std::stop_callback<std::function<void()>>> stops_;
  std::vector<std::string> stopped_;
};

TEST_F(EditShutdownTest, EveryJobIsCancelledAndAwaitedBeforeTheEngineIsDisposedOnce) {
  ReadyToExport();
  editEngine_->HoldExports = shrinker_->Hold = blurrer_->Hold = levels_->Hold = true;
  levels_->Levels[first_] = levels_->Levels[second_] = FakeSoundLevels::QuietBetween(2, 3, 5);
  ASSERT_TRUE(vm_->ExportEdit());
  ASSERT_TRUE(vm_->ShrinkVideo(second_));
  vm_->SelectEditSegment(SegmentsOf("Video 1").at(0).Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  vm_->SetEditBlurRect(PixelRect{0, 0, 64, 64});
  const StartedTask<bool> blurring(vm_->ApplyEditBlurAsync());
  const StartedTask<std::optional<std::string>> finding(vm_->RemoveEditSilencesAsync());
  // Each job must have reached its fake first: the cancellation tokens read below exist only once
  // a fake has been called.
  ui_->RunUntil([&] {
    return editEngine_->HeldExports() == 1 && shrinker_->Held() == 1 && blurrer_->Held() == 1 && levels_->Held() == 1;
  });
  OnStop(shrinker_->Cancellations.at(0), "shrink");
  OnStop(editEngine_->ExportCancellations.at(0), "export");
  OnStop(blurrer_->Cancellations.at(0), "blur");
  OnStop(levels_->Cancellations.at(0), "silences");

  const StartedTask<void> shutdown(vm_->ShutDownEditAsync());
  // Runs the shutdown up to the point where it waits: the stops are requested, but no held job has
  // ended yet.
  ui_->RunPending();
  EXPECT_EQ(stopped_, (std::vector<std::string>{"shrink", "export", "blur", "silences"}));
  // The engine goes only after the last job has ended, whatever their order.
  for (const auto& finish : std::vector<std::function<void()>>{[&] { editEngine_->FinishExport(); },
                                                                [&] { levels_->Finish(); },
                                                                [&] { blurrer_->Finish(); }}) {
    finish();
    ui_->RunPending();
    EXPECT_EQ(Disposals(), 0u);
    EXPECT_FALSE(shutdown.Done());
  }
  // The shrink was the first to be cancelled and is the last to end, so the shutdown has to wait
  // for jobs out of their cancelling order.
  shrinker_->Finish();
  shutdown.Wait(*ui_);
  EXPECT_EQ(Disposals(), 1u);
  EXPECT_EQ(vm_->EditExportStatus(), "Export cancelled.");
  EXPECT_EQ(vm_->ShrinkStatus(), "Shrink cancelled.");
  EXPECT_EQ(vm_->EditBlurStatus(), "Blur cancelled.");
  EXPECT_FALSE(blurring.Wait(*ui_));
  // A search stopped by the quit ends without a word.
  EXPECT_EQ(finding.Wait(*ui_), std::nullopt);
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_FALSE(vm_->EditFindingSilences());
  // Both clips have levels, but the stopped search never went on to read the second.
  EXPECT_EQ(levels_->Paths.size(), 1u);
}

TEST_F(EditShutdownTest, AFailingDisposalIsOnlyLogged) {
  ShowVideoTab();
  editEngine_->DisposeFailure = "the preview is stuck";
  // Run returning shows that the failure does not escape the shutdown; the log line checked below
  // is where it ends up.
  Run(vm_->ShutDownEditAsync());
  EXPECT_EQ(Disposals(), 1u);
  const std::vector<std::string> lines = Logged();
  ASSERT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.starts_with("Edit: the engine did not dispose cleanly: ") &&
                                   line.find("the preview is stuck") != std::string::npos;
                          }),
            1);
}

}  // namespace
}  // namespace pelmorant
