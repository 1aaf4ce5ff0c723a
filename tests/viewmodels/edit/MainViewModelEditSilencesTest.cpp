/*
 * Exercises the one command that first finds and marks silences and, once marks exist, deletes
 * them. The fake sound levels decide where each clip is quiet, and RemoveSilences runs the command
 * to its end on the test's dispatcher. Tests that need to look into a running search start it as a
 * task, hold the readings and release them one by one. The outcome is read from the segments'
 * silence marks, the button text and the undo stack.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "support/FakeSoundLevels.h"
#include "support/StartedTask.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

class EditSilencesTest : public EditTimelineTest {
 protected:
  EditSilencesTest() { vm_->SetSoundLevels(levels_); }

  // The two placed clips; the first is quiet from 2 s to 5 s, the second loud throughout.
  void TwoClipsOneQuiet() {
    TwoPlacedClips();
    levels_->Levels[first_] = FakeSoundLevels::QuietBetween(2, 3, 5);
    levels_->Levels[second_] = FakeSoundLevels::QuietBetween(10, 0, 0);
  }
  std::optional<std::string> RemoveSilences() { return RunOnDispatcher(*ui_, vm_->RemoveEditSilencesAsync()); }
  // Counts segments, not silences: a quiet stretch on linked picture and sound adds two here but
  // counts as one in SilenceCount.
  std::size_t MarkedSegments() const {
    std::size_t marked = 0;
    for (const Segment& segment : Timeline::Items(vm_->OpenProject()->Segments)) marked += segment.Silence;
    return marked;
  }

  std::shared_ptr<FakeSoundLevels> levels_ = std::make_shared<FakeSoundLevels>(*ui_);
};

TEST(EditSilenceTextsTest, CountsAndWords) {
  EXPECT_EQ(MainViewModel::Silences(0), "0 silences");
  EXPECT_EQ(MainViewModel::Silences(1), "1 silence");
  EXPECT_EQ(MainViewModel::Silences(2), "2 silences");
}

TEST_F(EditSilencesTest, SilencesOnLinkedTracksAreMarkedAndCountedOnceThenDeleted) {
  TwoClipsOneQuiet();
  EXPECT_TRUE(vm_->CanRemoveEditSilences());
  EXPECT_TRUE(vm_->CanRunEditSilences());
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Remove silences");
  const std::size_t steps = Stacks().Undo.size();
  EXPECT_EQ(RemoveSilences(), "Found 1 silence");
  EXPECT_EQ(levels_->Paths, (std::vector<std::string>{first_, second_}));
  // One step per file read; 100'000 ticks are 10 ms, at ten million ticks a second.
  EXPECT_EQ(levels_->Steps, (std::vector<TimeSpan>{TimeSpan(100'000), TimeSpan(100'000)}));
  // The quiet stretch is cut out of the picture and its sound alike.
  EXPECT_EQ(MarkedSegments(), 2u);
  EXPECT_EQ(MainViewModel::SilenceCount(*vm_->OpenProject()), 1u);
  EXPECT_TRUE(vm_->EditHasSilences());
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Delete silences");
  // Marking is an undo step of its own, and the deletion below is another, so each can be taken
  // back separately.
  EXPECT_EQ(Stacks().Undo.size(), steps + 1);
  const TimeSpan marked = vm_->EditLength();

  EXPECT_EQ(RemoveSilences(), "Deleted 1 silence");
  EXPECT_FALSE(vm_->EditHasSilences());
  EXPECT_LT(vm_->EditLength(), marked);
  EXPECT_EQ(Stacks().Undo.size(), steps + 2);
  // Still the two readings of the search: deleting works from the marks and reads no sound again.
  EXPECT_EQ(levels_->Paths.size(), 2u);
  // Undoing the deletion brings the marked segments back, so the button offers to delete once
  // more.
  ASSERT_TRUE(vm_->StepEdit(true));
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Delete silences");
}

TEST_F(EditSilencesTest, AMutedSoundIsNotSearchedButMarkedSilencesStillDelete) {
  TwoClipsOneQuiet();
  const auto audio = vm_->EditTracks()->Items().back();
  ASSERT_EQ(audio->Name, "Audio 1");
  ASSERT_TRUE(vm_->MuteEditTrack(*audio, true));
  // With the only audio track muted there is nothing to search, and nothing is marked yet that
  // could be deleted.
  EXPECT_FALSE(vm_->CanRunEditSilences());
  ASSERT_TRUE(vm_->MuteEditTrack(*vm_->EditTracks()->Items().back(), false));
  EXPECT_EQ(RemoveSilences(), "Found 1 silence");
  ASSERT_TRUE(vm_->MuteEditTrack(*vm_->EditTracks()->Items().back(), true));
  // Muting again does not block the command now, because deleting needs the marks and not the
  // sound.
  EXPECT_TRUE(vm_->CanRunEditSilences());
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Delete silences");
  EXPECT_EQ(RemoveSilences(), "Deleted 1 silence");
}

TEST_F(EditSilencesTest, FindingShowsItselfAndAFailedReadingMarksNothing) {
  TwoClipsOneQuiet();
  levels_->Hold = true;
  const StartedTask<std::optional<std::string>> finding(vm_->RemoveEditSilencesAsync());
  ui_->RunUntil([&] { return levels_->Held() == 1; });
  EXPECT_TRUE(vm_->EditFindingSilences());
  EXPECT_FALSE(vm_->CanRunEditSilences());
  EXPECT_EQ(vm_->EditSilenceButtonText(), "Finding silences\u2026");
  // A second call during a search returns at once without a result and leaves the first one
  // running.
  EXPECT_EQ(RemoveSilences(), std::nullopt);
  // The first clip's reading is the one being held, so taking the second clip's levels away makes
  // only the next reading fail. The silence found in the first clip must then not be marked
  // either.
  levels_->Levels.erase(second_);
  levels_->Finish();
  ui_->RunUntil([&] { return levels_->Held() == 1; });
  levels_->Finish();
  EXPECT_EQ(finding.Wait(*ui_), std::nullopt);
  EXPECT_EQ(vm_->ErrorMessage(), "The sound could not be read to find its silences: second.mp4 has no audio track.");
  EXPECT_FALSE(vm_->EditFindingSilences());
  EXPECT_EQ(MarkedSegments(), 0u);
  EXPECT_TRUE(vm_->CanRunEditSilences());
}

TEST_F(EditSilencesTest, AnotherProjectOpenedMeanwhileIsNotMarked) {
  TwoClipsOneQuiet();
  const std::string id = vm_->OpenProject()->Id;
  levels_->Hold = true;
  const StartedTask<std::optional<std::string>> finding(vm_->RemoveEditSilencesAsync());
  ui_->RunUntil([&] { return levels_->Held() == 1; });
  // The project changes between the two readings. The search still reads the second clip, then
  // drops its result without an error.
  ASSERT_TRUE(vm_->NewEditProject("Other"));
  levels_->Finish();
  ui_->RunUntil([&] { return levels_->Held() == 1; });
  levels_->Finish();
  EXPECT_EQ(finding.Wait(*ui_), std::nullopt);
  EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  // Going back to the searched project shows that it was not marked behind the scenes either.
  vm_->OpenEditProjectById(id);
  EXPECT_EQ(MarkedSegments(), 0u);
  EXPECT_FALSE(vm_->EditFindingSilences());
}

TEST_F(EditSilencesTest, WithoutAReaderOrAProjectNothingIsSearched) {
  TwoClipsOneQuiet();
  // Without a reader the command is not offered, and calling it anyway returns nothing; the old
  // fake sees no request.
  vm_->SetSoundLevels(nullptr);
  EXPECT_FALSE(vm_->CanRemoveEditSilences());
  EXPECT_EQ(RemoveSilences(), std::nullopt);
  EXPECT_TRUE(levels_->Paths.empty());
}

}  // namespace
}  // namespace pelmorant
