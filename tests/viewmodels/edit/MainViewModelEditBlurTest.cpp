/*
 * Drives the blur-area tool of the view model against a fake blurrer and checks what reaches the
 * screen texts, the log, the project and the disk. A blur starts from one selected picture and a
 * drawn rectangle; the blurrer writes a part file, which is moved to a free name, probed and then
 * set as the segment's footage. Most tests start from ReadyToBlur, which leaves the tool on with
 * its rectangle. Tests that act in the middle of a blur hold the fake, wait until it has the job,
 * and then let it finish.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "model/edit/TimelineUpper.h"
#include "platform/core/PlatformError.h"
#include "platform/files/Files.h"
#include "support/FakeVideoBlurrer.h"
#include "support/Files.h"
#include "support/StartedTask.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Fits inside the 1920 by 1080 frame of the clips. Its third number must not be zero, since such a
// rectangle cannot be applied.
constexpr PixelRect kArea{100, 100, 400, 200};

class EditBlurTest : public EditTimelineTest {
 protected:
  // The member initializer of blurrer_ has run before this body, so the view model gets a ready
  // fake. The fixture keeps its own pointer to steer the fake and read its calls.
  EditBlurTest() { vm_->SetVideoBlurrer(blurrer_); }

  // The two placed clips, the first picture selected (its sound with it), the tool on with the
  // rectangle drawn.
  void ReadyToBlur() {
    // A failed ASSERT in here or in TwoPlacedClips leaves only that helper; the calling test still
    // goes on.
    TwoPlacedClips();
    vm_->SelectEditSegment(Picture(0).Id);
    ASSERT_TRUE(vm_->StartEditBlurArea());
    vm_->SetEditBlurRect(kArea);
    ASSERT_TRUE(vm_->CanApplyEditBlur());
  }
  // Reads the rows again on each call, so an index means the current order: once the first clip is
  // deleted, index 0 is the second clip. A missing row or index throws from at().
  EditSegmentItem Picture(std::size_t index) const { return SegmentsOf("Video 1").at(index); }
  EditSegmentItem Sound(std::size_t index) const { return SegmentsOf("Audio 1").at(index); }
  // For blurs that can run straight to their end. A held blur has to be started as a StartedTask
  // instead, because the test must act before it ends.
  bool Blur() { return RunOnDispatcher(*ui_, vm_->ApplyEditBlurAsync()); }
  // Compares only the start of a line, so tests can leave out the system's own error text at the
  // end.
  bool HasLog(const std::string& line) {
    const std::vector<std::string> lines = Logged();
    return std::any_of(lines.begin(), lines.end(), [&line](const std::string& l) { return l.starts_with(line); });
  }
  // The folder of the first clip, known only after the clips are placed. It hides the inherited
  // Media(name) for this fixture and its tests.
  fs::path Media() const { return fs::path(first_).parent_path(); }
  // The working name for a blur of first.mp4 only; the folder varies because the copy can also go
  // to the data folder.
  fs::path Part(const fs::path& folder) const { return folder / "first-blurred (blurring).part"; }
  std::string FootagePathOfPicture(std::size_t index) const {
    return Timeline::FindFootage(*vm_->OpenProject(), Picture(index).FootageId)->Path;
  }

  std::shared_ptr<FakeVideoBlurrer> blurrer_ = std::make_shared<FakeVideoBlurrer>(*ui_);
};

TEST_F(EditBlurTest, OnlyOneSelectedPictureOfAVideoIsATarget) {
  TwoPlacedClips();
  EXPECT_FALSE(vm_->CanBlurEditArea());
  EXPECT_FALSE(vm_->StartEditBlurArea());
  // The link selects the sound too, which lies on no video track.
  vm_->SelectEditSegment(Picture(0).Id);
  ASSERT_TRUE(vm_->EditBlurTarget());
  EXPECT_EQ(vm_->EditBlurTarget()->Id, Picture(0).Id);
  EXPECT_TRUE(vm_->CanBlurEditArea());
  // Toggling adds the second picture to the selection, and two pictures give no single target.
  vm_->ToggleEditSegment(Picture(1).Id);
  EXPECT_FALSE(vm_->CanBlurEditArea());
  // A sound segment alone.
  vm_->SelectEditSegment(Sound(0).Id);
  // Without this, selecting the sound would select its linked picture too, and there would be a
  // target again.
  ASSERT_TRUE(vm_->UnlinkEditSelection());
  vm_->SelectEditSegment(Sound(0).Id);
  EXPECT_FALSE(vm_->CanBlurEditArea());
  // Without a blurrer.
  vm_->SelectEditSegment(Picture(0).Id);
  EXPECT_TRUE(vm_->CanBlurEditArea());
  vm_->SetVideoBlurrer(nullptr);
  EXPECT_FALSE(vm_->CanBlurEditArea());
  // The frame size comes from the selected picture and is still given when no blurrer is set.
  EXPECT_EQ(vm_->EditBlurFrame(), (PixelSize{1920, 1080}));
}

TEST_F(EditBlurTest, TheToolNeedsAnAreaAndEndsWhenTheSelectionMoves) {
  TwoPlacedClips();
  vm_->SelectEditSegment(Picture(0).Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  EXPECT_TRUE(vm_->EditBlurAreaOn());
  EXPECT_EQ(vm_->EditBlurRect(), std::nullopt);
  EXPECT_FALSE(vm_->CanApplyEditBlur());
  // The tool stays on with an empty rectangle, but applying is refused.
  vm_->SetEditBlurRect(PixelRect{100, 100, 0, 50});
  EXPECT_FALSE(vm_->CanApplyEditBlur());
  EXPECT_FALSE(Blur());
  vm_->SetEditBlurRect(kArea);
  EXPECT_EQ(vm_->EditBlurRect(), kArea);
  EXPECT_TRUE(vm_->CanApplyEditBlur());
  // Another segment: the tool is off and the rectangle forgotten, also when coming back.
  vm_->SelectEditSegment(Picture(1).Id);
  EXPECT_FALSE(vm_->EditBlurAreaOn());
  vm_->SelectEditSegment(Picture(0).Id);
  EXPECT_FALSE(vm_->EditBlurAreaOn());
  EXPECT_EQ(vm_->EditBlurRect(), std::nullopt);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  vm_->CancelEditBlurArea();
  EXPECT_FALSE(vm_->EditBlurAreaOn());
  // Covers the refused Blur() above as well: the refusal comes before the blurrer is called.
  EXPECT_TRUE(blurrer_->Calls.empty());
}

TEST_F(EditBlurTest, TheCopyReplacesTheFootageInOneUndoStep) {
  ReadyToBlur();
  // A copy, since the blur changes the open project. The expected area below is worked out from
  // this earlier state with the segment's present id, which works because the segment keeps its id
  // when its footage is replaced.
  const Project before = *vm_->OpenProject();
  const std::size_t steps = Stacks().Undo.size();
  ASSERT_TRUE(Blur());
  ASSERT_EQ(blurrer_->Calls.size(), 1u);
  EXPECT_EQ(blurrer_->Calls[0].Source, first_);
  EXPECT_EQ(blurrer_->Calls[0].Target, Part(Media()).string());
  EXPECT_EQ(blurrer_->Calls[0].Area, Timeline::BlurArea(before, Picture(0).Id, kArea).Value());
  const fs::path copy = Media() / "first-blurred.mp4";
  EXPECT_EQ(ReadText(copy), "blurred");
  EXPECT_FALSE(fs::exists(Part(Media())));
  EXPECT_EQ(FootagePathOfPicture(0), copy.string());
  EXPECT_EQ(FootagePathOfPicture(1), second_);
  EXPECT_EQ(vm_->EditBlurStatus(), "Blurred an area of first.mp4 into first-blurred.mp4.");
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_FALSE(vm_->EditBlurAreaOn());
  EXPECT_FALSE(vm_->EditBlurring());
  EXPECT_EQ(Timeline::FindFootage(*ReloadedOpenProject(), Picture(0).FootageId)->Path, copy.string());
  EXPECT_EQ(Stacks().Undo.size(), steps + 1);
  // One step back is enough to restore the original footage, so the new footage and its use by the
  // segment form a single step.
  ASSERT_TRUE(vm_->StepEdit(true));
  EXPECT_EQ(FootagePathOfPicture(0), first_);
}

TEST_F(EditBlurTest, ACopyNameTakenBeforeOrDuringTheMoveGivesTheNextNumber) {
  ReadyToBlur();
  std::ofstream(Media() / "first-blurred.mp4") << "another program's";
  // The name first-blurred.mp4 is already taken, so -2 is tried. The hook creates that file just
  // before the real move, MoveNoReplace refuses to overwrite it, and the copy ends up as -3.
  vm_->SetEditFileMove([this](const fs::path& source, const fs::path& target) {
    if (target.filename() == "first-blurred-2.mp4") std::ofstream(target) << "taken meanwhile";
    MoveNoReplace(source, target);
  });
  // The copy at the third name is refused by the probe: only our own copy goes.
  const fs::path copy = Media() / "first-blurred-3.mp4";
  // The probe is keyed by the final name, as the copy is probed after its move.
  editEngine_->Probes[copy.string()] = FootageProbe::Refused("UnsupportedFormat", "no picture");
  EXPECT_FALSE(Blur());
  EXPECT_EQ(vm_->ErrorMessage(), "The blurred copy cannot be used: UnsupportedFormat.");
  EXPECT_TRUE(HasLog("Blur area: " + copy.string() + " is not usable: UnsupportedFormat (no picture)"));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(ReadText(Media() / "first-blurred.mp4"), "another program's");
  EXPECT_EQ(ReadText(Media() / "first-blurred-2.mp4"), "taken meanwhile");
  EXPECT_EQ(FootagePathOfPicture(0), first_);
  EXPECT_EQ(vm_->EditBlurStatus(), std::nullopt);
  EXPECT_TRUE(vm_->EditBlurAreaOn());

  // A move that fails otherwise keeps the finished part file and says where.
  vm_->SetEditFileMove([](const fs::path&, const fs::path&) { throw PlatformError("renameat2", EIO); });
  // The tool and rectangle survived the refusal, so the blur can simply run again. EIO does not
  // mean a taken name, so no further number is tried; the message names -3 because that copy was
  // deleted and the name is free again.
  EXPECT_FALSE(Blur());
  EXPECT_EQ(vm_->ErrorMessage(), "The blur finished, but it could not be named first-blurred-3.mp4: " +
                                     SystemMessage(EIO) + ". It is kept as " + Part(Media()).string() + ".");
  EXPECT_EQ(ReadText(Part(Media())), "blurred");
}

TEST_F(EditBlurTest, UnusableFoldersGiveTheDataFolderThenTheMessage) {
  ReadyToBlur();
  // The superuser writes anywhere: a folder of the part file's name makes a folder unusable, as
  // does a link of that name, whose target stays untouched.
  fs::create_directory(Part(Media()));
  const fs::path blurred = folder_ / "Blurred";
  ASSERT_TRUE(vm_->BlurTarget(first_));
  EXPECT_TRUE(HasLog("Blur area: cannot write in " + Media().string() + ": "));
  ASSERT_TRUE(Blur());
  EXPECT_EQ(FootagePathOfPicture(0), (blurred / "first-blurred.mp4").string());

  // Undo makes first.mp4 the source again, so the next part file has the name that Part() gives.
  // The successful blur switched the tool off, so it is started afresh.
  ASSERT_TRUE(vm_->StepEdit(true));
  vm_->SelectEditSegment(Picture(0).Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  vm_->SetEditBlurRect(kArea);
  std::ofstream(folder_ / "precious") << "keep";
  fs::create_symlink(folder_ / "precious", Part(blurred));
  EXPECT_FALSE(Blur());
  EXPECT_EQ(vm_->ErrorMessage(),
            "The blurred copy cannot be written next to first.mp4 or in Pelmorant's own folder.");
  EXPECT_TRUE(HasLog("Blur area: cannot write in " + blurred.string() + ": "));
  EXPECT_EQ(ReadText(folder_ / "precious"), "keep");
  // Still the one call of the first blur: with no usable folder the blurrer is not asked at all.
  EXPECT_EQ(blurrer_->Calls.size(), 1u);
}

TEST_F(EditBlurTest, ACancelledOrFailedBlurKeepsTheToolOnWithItsArea) {
  ReadyToBlur();
  blurrer_->Hold = true;
  const StartedTask<bool> cancelled(vm_->ApplyEditBlurAsync());
  // The job must have reached the fake before it is cancelled and finished.
  ui_->RunUntil([&] { return blurrer_->Held() == 1; });
  EXPECT_TRUE(vm_->EditBlurring());
  EXPECT_FALSE(vm_->CanApplyEditBlur());
  EXPECT_FALSE(vm_->CanBlurEditArea());
  EXPECT_EQ(vm_->EditBlurStatus(), "Blurring first.mp4\u2026 0%");
  // Selecting elsewhere while blurring leaves the tool on.
  vm_->SelectEditSegment(Picture(1).Id);
  vm_->SelectEditSegment(Picture(0).Id);
  // Cancelling does not end the held job by itself; the task ends after Finish(), with a status
  // text and no error message.
  vm_->CancelEditBlur();
  blurrer_->Finish();
  EXPECT_FALSE(cancelled.Wait(*ui_));
  EXPECT_EQ(vm_->EditBlurStatus(), "Blur cancelled.");
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  EXPECT_TRUE(vm_->EditBlurAreaOn());
  EXPECT_EQ(vm_->EditBlurRect(), kArea);
  EXPECT_FALSE(fs::exists(Part(Media())));

  blurrer_->Hold = false;
  blurrer_->Failure = "the encoder stopped";
  EXPECT_FALSE(Blur());
  EXPECT_EQ(vm_->ErrorMessage(), "The blur failed: the encoder stopped");
  EXPECT_TRUE(HasLog("Blurring " + first_ + " failed: "));
  EXPECT_EQ(vm_->EditBlurStatus(), std::nullopt);
  // Failure is still set, so this blur fails too, but now the fake leaves its part file, which is
  // logged and not deleted.
  blurrer_->KeepTargetOnFailure = true;
  EXPECT_FALSE(Blur());
  EXPECT_TRUE(HasLog("Blur area: " + Part(Media()).string() + " was left behind (the blurrer could not delete it)."));
  EXPECT_TRUE(fs::exists(Part(Media())));
  EXPECT_TRUE(vm_->EditBlurAreaOn());
  EXPECT_EQ(FootagePathOfPicture(0), first_);
}

TEST_F(EditBlurTest, ASegmentDeletedWhileBlurringOrMissingFootageUsesNoCopy) {
  ReadyToBlur();
  blurrer_->Hold = true;
  const StartedTask<bool> blurring(vm_->ApplyEditBlurAsync());
  ui_->RunUntil([&] { return blurrer_->Held() == 1; });
  // The segment goes away while its copy is being made. The finished copy then has no place to go,
  // and neither it nor the part file stays on disk.
  ASSERT_TRUE(vm_->DeleteEditSelection());
  blurrer_->Finish();
  EXPECT_FALSE(blurring.Wait(*ui_));
  EXPECT_EQ(vm_->ErrorMessage(), "The blurred copy was not used: the Segment changed while it was made.");
  EXPECT_FALSE(fs::exists(Media() / "first-blurred.mp4"));
  EXPECT_FALSE(fs::exists(Part(Media())));

  // Picture(0) is now the former second clip, hence second.mp4 in the message below.
  vm_->SelectEditSegment(Picture(0).Id);
  ASSERT_TRUE(vm_->StartEditBlurArea());
  vm_->SetEditBlurRect(kArea);
  // Removed after the tool was started, so it is applying the blur that finds the file missing.
  fs::remove(second_);
  EXPECT_FALSE(Blur());
  EXPECT_EQ(vm_->ErrorMessage(), "second.mp4 is missing. Locate it before blurring an area of it.");
  EXPECT_EQ(blurrer_->Calls.size(), 1u);
}

}  // namespace
}  // namespace pelmorant
