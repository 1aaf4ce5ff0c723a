/*
 * Drives the view model's video shrinking with a fake shrinker and a real source file of 1000
 * bytes. Shrink starts a job and runs the pending work to its end, after which the tests read the
 * status, the toast and the folder. Setting Hold on the fake keeps a job in flight instead, so
 * that refusals, progress and cancelling can be checked before Finish lets it end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/FakeVideoShrinker.h"
#include "support/Files.h"
#include "viewmodels/edit/EditBlockTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class EditShrinkTest : public EditBlockTest {
 protected:
  EditShrinkTest() {
    vm_->SetVideoShrinker(shrinker_);
    std::ofstream(source_) << std::string(1000, 'v');
  }
  void Shrink() {
    ASSERT_TRUE(vm_->ShrinkVideo(source_.string()));
    Run(vm_->PendingWork());
  }

  fs::path source_ = folder_ / "talk.mp4";
  fs::path part_ = folder_ / "talk-small (shrinking).part";
  std::shared_ptr<FakeVideoShrinker> shrinker_ = std::make_shared<FakeVideoShrinker>(*ui_);
};

TEST_F(EditShrinkTest, ASmallerCopyTakesTheFirstFreeName) {
  Initialize();
  vm_->SetShrinkQualityIndex(2);
  Shrink();
  const fs::path small = folder_ / "talk-small.mp4";
  EXPECT_EQ(vm_->ShrunkFile(), small.string());
  EXPECT_EQ(ReadText(small), "small");
  // The sizes are the 1000 bytes of the source and the 5 bytes of the text "small" in the copy.
  EXPECT_EQ(vm_->ShrinkStatus(), VideoShrink::Outcome("talk-small.mp4", 1000, 5, vm_->ShrinkOptions()));
  ASSERT_TRUE(vm_->Toast());
  EXPECT_EQ(vm_->Toast()->Path, small.string());
  EXPECT_EQ(shrinker_->Options.at(0).Quality, ShrinkQuality::Small);
  // The first copy now holds the plain name, so this run has to move on to "-2".
  Shrink();
  EXPECT_EQ(vm_->ShrunkFile(), (folder_ / "talk-small-2.mp4").string());
  EXPECT_FALSE(fs::exists(part_));
  EXPECT_TRUE(vm_->CanShrinkVideo());
}

TEST_F(EditShrinkTest, AVanishedSourceAFailureAndACancelEndWithoutACopy) {
  Initialize();
  shrinker_->Failure = "the video cannot be shrunk (Unknown)";
  Shrink();
  EXPECT_EQ(vm_->ErrorMessage(), "The shrink failed: the video cannot be shrunk (Unknown)");
  EXPECT_EQ(vm_->ShrunkFile(), std::nullopt);
  shrinker_->Failure.reset();

  shrinker_->Hold = true;
  ASSERT_TRUE(vm_->ShrinkVideo(source_.string()));
  EXPECT_FALSE(vm_->CanShrinkVideo());
  EXPECT_FALSE(vm_->ShrinkVideo(source_.string()));
  EXPECT_TRUE(vm_->ShowShrinkProgress(0.999));
  // The percentage is cut, not rounded: 0.999 shows as 99%.
  EXPECT_EQ(vm_->ShrinkStatus(), "Shrinking talk.mp4\u2026 99%");
  vm_->CancelShrink();
  shrinker_->Finish();
  Run(vm_->PendingWork());
  EXPECT_EQ(vm_->ShrinkStatus(), "Shrink cancelled.");
  EXPECT_EQ(vm_->Toast(), nullptr);
  EXPECT_FALSE(vm_->ShowShrinkProgress(0.5));

  fs::remove(source_);
  vm_->SetErrorMessage(std::nullopt);
  EXPECT_FALSE(vm_->ShrinkVideo(source_.string()));
  EXPECT_EQ(vm_->ErrorMessage(), "talk.mp4 is not there any more.");
  // Only the failed and the cancelled job reached the shrinker; the calls refused for a running
  // job and for a missing source ended before it.
  EXPECT_EQ(shrinker_->Options.size(), 2u);
}

}  // namespace
}  // namespace pelmorant
