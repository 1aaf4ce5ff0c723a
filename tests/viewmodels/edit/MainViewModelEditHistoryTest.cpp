/*
 * Runs edit commands and steps them back and forward, comparing the project in memory and the
 * bytes of its file with snapshots taken around the command. A table supplies the commands; a case
 * prepares its own project first, so that a single StepEdit(true) must return to the prepared
 * state and StepEdit(false) to the result. The last test checks that empty stacks change nothing
 * and that projects do not share them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class EditHistoryTest : public EditTimelineTest {
 protected:
  // Throws on an unknown name, so a wrong row fails the test instead of yielding a bad reference.
  // The item stays owned by the list.
  const EditTrackItem& Row(const std::string& name) const {
    for (const auto& row : vm_->EditTracks()->Items()) {
      if (row->Name == name) return *row;
    }
    throw std::logic_error("no row " + name);
  }
  // Looked up at the time of the call, because the cases run in new projects whose Ids are not
  // known when the table is built.
  std::string SegmentOf(const std::string& row, std::size_t index) const { return SegmentsOf(row).at(index).Id; }
  // An upper track with the first clip's picture on it, selected.
  void SelectPictureOnAnUpperTrack() {
    // A failed ASSERT leaves this helper but not its caller, so the case would still go on to its
    // command.
    ASSERT_TRUE(vm_->AddEditTrack(TrackKind::Video));
    ASSERT_TRUE(vm_->PlaceEditFootageAt(*FootageRow(first_), Row("Video 2").Id, TimeSpan::zero(), TimeSpan::zero()));
    vm_->SelectEditSegment(SegmentOf("Video 2", 0));
    ASSERT_TRUE(vm_->EditSelectedOverlay());
  }
  // Copies the items out, so that two projects are compared by the contents of their Footage.
  static std::vector<Footage> FootageOf(const Project& project) {
    const auto items = Timeline::Items(project.Footage);
    return {items.begin(), items.end()};
  }
  std::string SavedBytes() const { return ReadText(ProjectFiles::PathOf(ProjectsFolder(), vm_->OpenProject()->Id)); }
};

// Every command, undone, leaves the project as it was before the command, in memory and in its
// file; redone, as the command made it.
TEST_F(EditHistoryTest, EveryCommandIsUndoneAndRedoneToEqualProjects) {
  // Prepare runs before the first snapshot, so what it does is not part of the comparison. Command
  // returns whether it took effect.
  struct Case {
    std::string Name;
    std::function<void()> Prepare;
    std::function<bool()> Command;
  };
  const auto nothing = [] {};
  // Some commands answer with an optional text instead of a bool; having a text counts as success.
  const auto announced = [](std::optional<std::string> text) { return text.has_value(); };
  const std::vector<Case> cases = {
      {"trim", nothing,
       [this] {
         return vm_->TrimEditSegment(SegmentOf("Video 1", 0), TrimEdge::End, TimelineSeconds(5), TimeSpan::zero());
       }},
      {"move", nothing,
       [this] {
         return vm_->MoveEditSegment(SegmentOf("Video 1", 1), Row("Video 1").Id, TimelineSeconds(15),
                                       TimeSpan::zero());
       }},
      {"place at a time", nothing,
       [this] {
         return vm_->PlaceEditFootageAt(*FootageRow(first_), std::nullopt, TimelineSeconds(30), TimeSpan::zero());
       }},
      {"place at the end", nothing, [this] { return vm_->PlaceEditFootage(*FootageRow(second_)); }},
      {"split", [this] { vm_->SeekEditPreview(TimelineSeconds(4)); },
       [this, announced] { return announced(vm_->SplitEditAtPlayhead()); }},
      {"delete", [this] { vm_->SelectEditSegment(SegmentOf("Video 1", 0)); },
       [this, announced] { return announced(vm_->DeleteEditSelection()); }},
      {"join",
       [this] {
         vm_->SeekEditPreview(TimelineSeconds(4));
         // This split is an undo step of its own. Undoing the join once must stop here, with the
         // two parts still separate.
         ASSERT_TRUE(vm_->SplitEditAtPlayhead());
         vm_->SelectEditSegment(SegmentOf("Video 1", 0));
         vm_->ToggleEditSegment(SegmentOf("Video 1", 1));
       },
       [this, announced] { return announced(vm_->JoinEditSelection()); }},
      {"link",
       [this] {
         // A placed clip comes linked to its sound, so the two are parted first. Select then
         // starts with the picture and Toggle adds the sound, giving link its pair.
         vm_->SelectEditSegment(SegmentOf("Video 1", 0));
         ASSERT_TRUE(vm_->UnlinkEditSelection());
         vm_->SelectEditSegment(SegmentOf("Video 1", 0));
         vm_->ToggleEditSegment(SegmentOf("Audio 1", 0));
       },
       [this, announced] { return announced(vm_->LinkEditSelection()); }},
      {"unlink", [this] { vm_->SelectEditSegment(SegmentOf("Video 1", 0)); },
       [this, announced] { return announced(vm_->UnlinkEditSelection()); }},
      {"add a track", nothing, [this] { return vm_->AddEditTrack(TrackKind::Audio); }},
      {"remove a track", nothing, [this] { return vm_->RemoveEditTrack(Row("Audio 1")); }},
      {"mute", nothing, [this] { return vm_->MuteEditTrack(Row("Audio 1"), true); }},
      {"volume", [this] { vm_->SelectEditSegment(SegmentOf("Audio 1", 0)); },
       [this] { return vm_->SetEditSegmentVolume(50); }},
      {"move a picture", [this] { SelectPictureOnAnUpperTrack(); },
       [this] { return vm_->MoveEditOverlay(PixelRect{10, 10, 640, 360}); }},
      {"a picture's opacity", [this] { SelectPictureOnAnUpperTrack(); },
       [this] { return vm_->SetEditOverlayOpacity(40); }},
      {"remove footage", nothing, [this] { return vm_->RemoveEditFootage(*FootageRow(first_)); }},
  };
  ShowVideoTab();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    ASSERT_TRUE(vm_->NewEditProject(test.Name));
    PlaceTwoClips();
    test.Prepare();
    const Project before = *vm_->OpenProject();
    const std::string beforeBytes = SavedBytes();
    ASSERT_TRUE(test.Command());
    const Project after = *vm_->OpenProject();
    const std::string afterBytes = SavedBytes();
    // Without a real change the undo check would pass even if undo did nothing.
    ASSERT_NE(afterBytes, beforeBytes);

    ASSERT_TRUE(vm_->StepEdit(true));
    EXPECT_EQ(SavedBytes(), beforeBytes);
    EXPECT_EQ(FootageOf(*vm_->OpenProject()), FootageOf(before));
    EXPECT_EQ(vm_->OpenProject()->Segments, before.Segments);
    EXPECT_EQ(vm_->OpenProject()->Tracks, before.Tracks);
    ASSERT_TRUE(vm_->StepEdit(false));
    EXPECT_EQ(SavedBytes(), afterBytes);
    EXPECT_EQ(FootageOf(*vm_->OpenProject()), FootageOf(after));
    EXPECT_EQ(vm_->OpenProject()->Segments, after.Segments);
    EXPECT_EQ(vm_->OpenProject()->Tracks, after.Tracks);
    EXPECT_TRUE(Stacks().Redo.empty());
  }
}

// A step with an empty stack returns false and leaves the file's bytes alone. Placements made in
// one project give the next one nothing to undo.
TEST_F(EditHistoryTest, UndoWithNothingToUndoChangesNothingAndEachProjectKeepsItsOwnStacks) {
  ShowVideoTab();
  const std::string bytes = SavedBytes();
  EXPECT_FALSE(vm_->StepEdit(true));
  EXPECT_FALSE(vm_->StepEdit(false));
  EXPECT_EQ(SavedBytes(), bytes);
  const std::string first = vm_->OpenProject()->Id;
  PlaceTwoClips();
  ASSERT_TRUE(vm_->NewEditProject("Other"));
  EXPECT_FALSE(vm_->StepEdit(true));
  vm_->OpenEditProjectById(first);
  // The stacks outlast the switch to another project and back. One step clears both clips, so
  // PlaceTwoClips counts as one edit.
  EXPECT_TRUE(vm_->StepEdit(true));
  EXPECT_EQ(SegmentCount(), 0u);
}

}  // namespace
}  // namespace pelmorant
