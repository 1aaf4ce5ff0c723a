/*
 * Tests the timeline commands of the view model: tracks, selection, moving, undo and redo, the
 * playhead, playback and the visible range. Commands go through the view model, and the results
 * are read back from its rows, the open project, the undo stacks or the saved file. Preview tests
 * use a fake engine that logs its calls and can hold seeks, so the order of seeks, plays and loads
 * can be checked while one is unfinished. Times are ticks, ten million to the second, so expected
 * values are exact.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "model/edit/TimelineTracks.h"
#include "support/Files.h"
#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST_F(EditTimelineTest, RowsListVideoTracksFromTheTopThenAudioTracks) {
  TwoPlacedClips();
  // A new video track goes on top of the older one, while a new audio track goes below, as the row
  // order shows.
  ASSERT_TRUE(vm_->AddEditTrack(TrackKind::Video));
  ASSERT_TRUE(vm_->AddEditTrack(TrackKind::Audio));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Video 2", "Video 1", "Audio 1", "Audio 2"}));
  const std::vector<EditSegmentItem> pictures = SegmentsOf("Video 1");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].Name, "first.mp4");
  EXPECT_EQ(pictures[0].TrackName, "Video 1");
  EXPECT_TRUE(pictures[0].IsLinked);
  ASSERT_TRUE(pictures[0].Thumbnail);
  EXPECT_EQ(SegmentsOf("Audio 1")[0].Thumbnail, nullptr);
  // Row 0 is the new, empty Video 2, which can go without a question; Video 1 holds two clips and
  // needs one.
  EXPECT_EQ(MainViewModel::EditTrackRemovePrompt(*vm_->EditTracks()->Items()[0]), std::nullopt);
  EXPECT_EQ(MainViewModel::EditTrackRemovePrompt(*vm_->EditTracks()->Items()[1]),
            "Video 1 has 2 Segments. They are removed with it.");
}

TEST_F(EditTimelineTest, CommandsAnnounceWhatTheyChanged) {
  TwoPlacedClips();
  // At 4 s the playhead stands inside the first clip only. Its picture and its sound are both cut,
  // which turns 4 segments into 6.
  vm_->SeekEditPreview(TimelineSeconds(4));
  EXPECT_TRUE(vm_->CanSplitEdit());
  EXPECT_EQ(vm_->SplitEditAtPlayhead(), "Split 2 Segments");
  EXPECT_EQ(SegmentCount(), 6u);
  vm_->SelectEditSegment(SegmentsOf("Video 1")[0].Id);
  // Selecting the picture alone is enough: the command reaches its linked sound as well.
  EXPECT_EQ(vm_->UnlinkEditSelection(), "Unlinked 2 Segments");
  vm_->SelectEditSegment(SegmentsOf("Video 1")[0].Id);
  // The two are no longer linked, so the sound has to be added to the selection by hand before
  // linking.
  vm_->ToggleEditSegment(SegmentsOf("Audio 1")[0].Id);
  EXPECT_EQ(vm_->LinkEditSelection(), "Linked 2 Segments");
  vm_->SelectEditSegment(SegmentsOf("Video 1")[1].Id);
  // Piece 1 is the right half of the split clip. It goes together with its linked sound, which
  // leaves 4 of the 6 segments.
  EXPECT_EQ(vm_->DeleteEditSelection(), "Deleted 2 Segments");
  EXPECT_EQ(SegmentCount(), 4u);
  EXPECT_EQ(MainViewModel::Segments(1), "1 Segment");
  // A refusal shows the operation's message unchanged and changes nothing.
  const std::size_t steps = Stacks().Undo.size();
  vm_->SelectEditSegment(std::nullopt);
  EXPECT_EQ(vm_->DeleteEditSelection(), std::nullopt);
  ASSERT_TRUE(vm_->ErrorMessage());
  EXPECT_EQ(Stacks().Undo.size(), steps);
}

// A piece of footage "f" from `start` for `length` seconds on track `track`, at the same time in
// the footage.
Segment PieceOfF(std::string id, std::string track, double start, double length, bool silence = false) {
  return Segment{.Id = std::move(id),
                 .FootageId = "f",
                 .TrackId = std::move(track),
                 .Start = TimelineSeconds(start),
                 .InPoint = TimelineSeconds(start),
                 .Length = TimelineSeconds(length),
                 .Silence = silence};
}

Link LinkOf(std::vector<std::string> ids) {
  return Link{std::make_shared<const std::vector<std::string>>(std::move(ids))};
}

TEST_F(EditTimelineTest, SelectionCommandsCountTheSegmentsTheyTouched) {
  using Command = std::optional<std::string> (MainViewModel::*)();
  // One project, the selection made in it, the command to run as a member pointer, and what it
  // should announce and leave behind. The cases select fewer segments than the announced count
  // wherever links are involved: "v1" alone deletes 3.
  struct Case {
    std::string Name;
    std::vector<Segment> Segments;
    std::vector<Link> Links;
    std::vector<std::string> Selected;
    Command Run;
    std::string Announced;
    std::size_t SegmentsAfter;
  };
  const std::vector<Case> cases = {
      {"one of a link of three",
       {PieceOfF("v1", "v", 0, 5), PieceOfF("s1", "a", 0, 5), PieceOfF("s2", "a", 5, 5)},
       {LinkOf({"v1", "s1", "s2"})},
       {"v1"},
       &MainViewModel::DeleteEditSelection,
       "Deleted 3 Segments",
       0},
      {"one silence",
       {PieceOfF("v1", "v", 0, 5), PieceOfF("s1", "a", 0, 5, true)},
       {},
       {"s1"},
       &MainViewModel::JoinEditSelection,
       "Kept as sound, no longer a silence",
       2},
      {"two links of two",
       {PieceOfF("v1", "v", 0, 5), PieceOfF("s1", "a", 0, 5), PieceOfF("v2", "v", 5, 5), PieceOfF("s2", "a", 5, 5)},
       {LinkOf({"v1", "s1"}), LinkOf({"v2", "s2"})},
       {"v1", "v2"},
       &MainViewModel::UnlinkEditSelection,
       "Unlinked 4 Segments",
       4},
  };
  const Footage footage{.Id = "f", .Path = Media("clip.mp4"), .Length = TimelineSeconds(10), .Width = 1920,
                        .Height = 1080, .HasSound = true};
  const std::vector<Track> tracks = {{"v", TrackKind::Video, false}, {"a", TrackKind::Audio, false}};
  std::vector<std::string> ids;
  // The projects are saved before the view model starts, and ids keeps the order of cases, so that
  // ids[i] belongs to cases[i].
  for (const Case& test : cases) ids.push_back(SavedProject(test.Name, {footage}, tracks, test.Segments, test.Links).Id);
  Initialize(ids.front());
  vm_->SetEditShown(true);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& test = cases[i];
    SCOPED_TRACE(test.Name);
    vm_->OpenEditProjectById(ids[i]);
    ASSERT_EQ(vm_->OpenProject()->Name, test.Name);
    // Selecting replaces the previous selection; toggling then adds the others to it.
    vm_->SelectEditSegment(test.Selected.front());
    for (std::size_t s = 1; s < test.Selected.size(); ++s) vm_->ToggleEditSegment(test.Selected[s]);
    // The raw pointer is needed because the standard smart pointers have no ->* operator.
    EXPECT_EQ((vm_.get()->*test.Run)(), test.Announced);
    EXPECT_EQ(SegmentCount(), test.SegmentsAfter);
    EXPECT_EQ(vm_->ErrorMessage(), std::nullopt);
  }
  // Joining keeps both segments, so the count alone could not show that it worked; the cleared
  // silence mark does.
  vm_->OpenEditProjectById(ids[1]);
  EXPECT_FALSE(Timeline::FindSegment(*vm_->OpenProject(), "s1")->Silence);
}

TEST_F(EditTimelineTest, ADragBackOntoItsPlaceSavesNothing) {
  TwoPlacedClips();
  const fs::path file = ProjectFiles::PathOf(ProjectsFolder(), vm_->OpenProject()->Id);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // Contents and inode are both compared. A save that writes equal bytes to a new file and renames
  // it over the old one would leave the contents alike but change the inode.
  const std::string bytes = ReadText(file);
  const EditSegmentItem segment = SegmentsOf("Video 1")[1];
  const std::string track = vm_->EditTracks()->Items()[0]->Id;
  const std::size_t steps = Stacks().Undo.size();
  // The target is 1000 ticks, or 0.1 ms, from where the segment already is, far less than the 0.1
  // s passed as the last argument, so the move counts as none.
  EXPECT_FALSE(vm_->MoveEditSegment(segment.Id, track, segment.Start + TimeSpan(1000), TimelineSeconds(0.1)));
  EXPECT_FALSE(vm_->TrimEditSegment(segment.Id, TrimEdge::End, segment.End(), TimelineSeconds(0.1)));
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadText(file), bytes);
  EXPECT_EQ(Stacks().Undo.size(), steps);
  // A real move of 5 s shows that the refusals above came from the distance and not from the
  // segment or track.
  EXPECT_TRUE(vm_->MoveEditSegment(segment.Id, track, segment.Start + TimelineSeconds(5), TimelineSeconds(0.1)));
  EXPECT_EQ(Stacks().Undo.size(), steps + 1);
}

TEST_F(EditTimelineTest, UndoAndRedoRestoreTheTimelineAndKeepFootageChangedOutsideIt) {
  TwoPlacedClips();
  const Project placed = *vm_->OpenProject();
  // True steps back and false steps forward. One step removes both clips, so they were placed as a
  // single edit, and their footage stays listed.
  ASSERT_TRUE(vm_->StepEdit(true));
  EXPECT_EQ(SegmentCount(), 0u);
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{first_, second_}));
  ASSERT_TRUE(vm_->StepEdit(false));
  EXPECT_EQ(vm_->OpenProject()->Segments, placed.Segments);
  // The redo stack is used up, so there is no further step to take.
  EXPECT_FALSE(vm_->StepEdit(false));

  // Removing footage takes its picture and sound segments along, 4 down to 2; the step back
  // restores the footage row as well as the segments.
  ASSERT_TRUE(vm_->RemoveEditFootage(*FootageRow(first_)));
  EXPECT_EQ(SegmentCount(), 2u);
  ASSERT_TRUE(vm_->StepEdit(true));
  EXPECT_EQ(SegmentCount(), 4u);
  EXPECT_EQ(FootageRowPaths(), (std::vector<std::string>{first_, second_}));
  EXPECT_EQ(Stacks().Redo.size(), 1u);
  // A new edit after a step back drops the steps that could have been redone.
  ASSERT_TRUE(vm_->AddEditTrack(TrackKind::Video));
  EXPECT_TRUE(Stacks().Redo.empty());

  // A failed save keeps both stacks.
  ASSERT_TRUE(vm_->StepEdit(true));
  const std::size_t undo = Stacks().Undo.size(), redo = Stacks().Redo.size();
  // A plain file in place of the projects folder makes the next save fail. Neither stack may
  // change then, or the history would no longer match the timeline that is still open.
  fs::remove_all(ProjectsFolder());
  std::ofstream(ProjectsFolder()) << "in the way";
  EXPECT_FALSE(vm_->StepEdit(true));
  EXPECT_TRUE(vm_->ErrorMessage()->starts_with("Could not save ")) << *vm_->ErrorMessage();
  EXPECT_EQ(Stacks().Undo.size(), undo);
  EXPECT_EQ(Stacks().Redo.size(), redo);
}

TEST_F(EditTimelineTest, ALocatedShorterFileShortensOrRefusesTheRestore) {
  struct Case {
    std::int64_t LocatedTicks;
    std::optional<std::string> Problem;
  };
  // The clip was placed with 10 s. A file 300'000 ticks (30 ms) shorter only shortens the restored
  // segments, while one of 8 s lacks too much and the redo is refused.
  const Case cases[] = {{10 * kTimelineSecond - 300'000, std::nullopt},
                        {8 * kTimelineSecond, "This step cannot be redone: moved.mp4 is shorter than its Segments."}};
  ShowVideoTab();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.LocatedTicks);
    ASSERT_TRUE(vm_->NewEditProject("Case"));
    PlaceTwoClips();
    // The placement now lives only in the redo stack, so the footage can be pointed at a shorter
    // file without touching a segment.
    ASSERT_TRUE(vm_->StepEdit(true));
    const std::string moved = Media("moved.mp4");
    editEngine_->Probes[moved] = FakeEditEngine::Video(0, 1920, 1080, test.LocatedTicks);
    bool used = false;
    // The task and the reference are passed as parameters, not captured: parameters are kept in
    // the coroutine's frame, whereas captures would die with the temporary lambda as soon as the
    // coroutine suspends. The reference stays valid because Run finishes before used goes out of
    // scope.
    Run([](Task<bool> locating, bool& result) -> Task<> { result = co_await std::move(locating); }(
        vm_->LocateEditFootageAsync(*FootageRow(first_), moved), used));
    ASSERT_TRUE(used);
    // Clears what came before, so that a message found below can only come from the redo.
    vm_->SetErrorMessage(std::nullopt);
    EXPECT_EQ(vm_->StepEdit(false), !test.Problem);
    EXPECT_EQ(vm_->ErrorMessage(), test.Problem);
    if (!test.Problem) {
      EXPECT_EQ(SegmentsOf("Video 1")[0].Length.count(), test.LocatedTicks);
      EXPECT_EQ(SegmentsOf("Audio 1")[0].Length.count(), test.LocatedTicks);
      EXPECT_EQ(Timeline::FindFootage(*ReloadedOpenProject(), FootageRow(moved)->Id)->Path, moved);
    } else {
      // A refused redo is not used up and leaves the timeline empty, as it was.
      EXPECT_EQ(Stacks().Redo.size(), 1u);
      EXPECT_EQ(SegmentCount(), 0u);
    }
  }
}

TEST_F(EditTimelineTest, TheNudgeLandsOnWholeFramesAndTheSelectionMovesByKey) {
  TwoPlacedClips();
  // 1.02 s lies between two frames at 30 a second: frame 30 is at 1 s and frame 31 at 1.0333333 s.
  // One nudge forward lands on frame 31, one back on frame 30.
  vm_->SeekEditPreview(TimelineSeconds(1.02));
  vm_->NudgeEditPlayhead(1, false);
  EXPECT_EQ(vm_->EditPlayhead().count(), 10'333'333);
  vm_->NudgeEditPlayhead(-1, false);
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(1));
  // With true the step is larger than a frame: five frames back from 1 s would still leave 0.833
  // s, but this reaches zero. Both ends of the timeline limit the playhead.
  vm_->NudgeEditPlayhead(-5, true);
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
  vm_->NudgeEditPlayhead(1000, true);
  EXPECT_EQ(vm_->EditPlayhead(), vm_->EditLength());

  // Nothing is selected yet, so the first step forward picks the earliest segment.
  const std::optional<EditSegmentItem> earliest = vm_->SelectNextEditSegment(1, false);
  ASSERT_TRUE(earliest);
  EXPECT_EQ(earliest->Start, TimeSpan::zero());
  EXPECT_TRUE(earliest->IsSelected);
  const std::optional<EditSegmentItem> next = vm_->SelectNextEditSegment(1, false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Start, TimelineSeconds(10));
  // At the last segment a further step keeps the selection where it is.
  EXPECT_EQ(vm_->SelectNextEditSegment(1, false)->Id, next->Id);
}

TEST_F(EditTimelineTest, ThreeSeeksDuringOneEndInOneMorePlanForTheLast) {
  TwoPlacedClips();
  Run(vm_->PendingWork());
  // One plan for the running seek to 1 s and one for the last request, 4 s; the requests for 2 s
  // and 3 s must leave no trace.
  std::vector<std::string> expected = PlanCalls(TimelineSeconds(1));
  const std::vector<std::string> last = PlanCalls(TimelineSeconds(4));
  expected.insert(expected.end(), last.begin(), last.end());
  editEngine_->HoldSeeks = true;
  editEngine_->Calls.clear();
  vm_->SeekEditPreview(TimelineSeconds(1));
  ui_->RunUntil([&] { return editEngine_->HeldSeeks() == 1; });
  vm_->SeekEditPreview(TimelineSeconds(2));
  vm_->SeekEditPreview(TimelineSeconds(3));
  vm_->SeekEditPreview(TimelineSeconds(4));
  // The playhead follows the latest request at once and does not wait for the held seek.
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(4));
  // A plan can consist of several seeks, each held in turn. The loop releases them until the
  // expected number has been made and none is left waiting.
  while (SeekCalls().size() < expected.size() || editEngine_->HeldSeeks() > 0) {
    ui_->RunUntil([&] { return editEngine_->HeldSeeks() > 0 || SeekCalls().size() >= expected.size(); });
    if (editEngine_->HeldSeeks() > 0) editEngine_->FinishSeek();
  }
  // Gives any surplus seek the chance to show up before the exact comparison.
  Run(vm_->PendingWork());
  EXPECT_EQ(SeekCalls(), expected);
}

TEST_F(EditTimelineTest, PlayAtTheEndSeeksToTheStartFirstAndAPauseDuringASeekWins) {
  TwoPlacedClips();
  Run(vm_->PendingWork());
  vm_->SeekEditPreview(vm_->EditLength());
  Run(vm_->PendingWork());
  editEngine_->HoldSeeks = true;
  editEngine_->Calls.clear();
  // Pressing play at the very end moves the playhead to the start. The button already shows
  // "Pause", but the engine is not told to play until the held seek has finished.
  vm_->ToggleEditPlayback();
  EXPECT_TRUE(vm_->EditPlaying());
  EXPECT_EQ(vm_->EditPlayButtonText(), "Pause");
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
  ui_->RunUntil([&] { return editEngine_->HeldSeeks() == 1; });
  EXPECT_EQ(Plays(), 0u);
  editEngine_->FinishSeek();
  Run(vm_->PendingWork());
  EXPECT_EQ(editEngine_->Calls.back(), "Play");

  vm_->ToggleEditPlayback();
  EXPECT_FALSE(vm_->EditPlaying());
  EXPECT_EQ(editEngine_->Calls.back(), "Pause");
  vm_->SeekEditPreview(TimelineSeconds(3));
  ui_->RunUntil([&] { return editEngine_->HeldSeeks() == 1; });
  // Play and then pause while the seek is still held: the last wish counts, so no Play may follow
  // once the seek ends.
  vm_->ToggleEditPlayback();
  vm_->ToggleEditPlayback();
  // Forgets the Play from the first half, which would otherwise be counted below.
  editEngine_->Calls.clear();
  while (editEngine_->HeldSeeks() > 0) {
    editEngine_->FinishSeek();
    // Lets the view model react to the finished seek, which may start another that is held in
    // turn.
    ui_->RunPending();
  }
  Run(vm_->PendingWork());
  EXPECT_FALSE(vm_->EditPlaying());
  EXPECT_EQ(Plays(), 0u);
}

TEST_F(EditTimelineTest, PlaybackReportsMoveThePlayheadOnlyWhenTheyMayAndLoadsFollowTheTimeline) {
  TwoPlacedClips();
  Run(vm_->PendingWork());
  // Nothing is playing, so a position reported by the engine must not move the playhead.
  editEngine_->RaisePlayback(TimelineSeconds(5), true);
  ui_->RunPending();
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
  vm_->ToggleEditPlayback();
  editEngine_->RaisePlayback(TimelineSeconds(5), true);
  ui_->RunPending();
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(5));
  // A report that playback has stopped, here at the end, also takes the view model out of playing.
  editEngine_->RaisePlayback(vm_->EditLength(), false);
  ui_->RunPending();
  EXPECT_FALSE(vm_->EditPlaying());

  editEngine_->Calls.clear();
  // A new name changes nothing that the preview shows, so nothing is loaded; placing a clip does
  // change it and causes exactly one load, under the new name.
  ASSERT_TRUE(vm_->RenameEditProject(*vm_->OpenEditProject(), "Renamed"));
  Run(vm_->PendingWork());
  EXPECT_TRUE(editEngine_->CallsOf("Load").empty());
  ASSERT_TRUE(vm_->PlaceEditFootage(*FootageRow(first_)));
  Run(vm_->PendingWork());
  EXPECT_EQ(editEngine_->CallsOf("Load"), (std::vector<std::string>{"Load Renamed"}));

  editEngine_->FailLoads = true;
  ASSERT_TRUE(vm_->PlaceEditFootage(*FootageRow(second_)));
  Run(vm_->PendingWork());
  EXPECT_EQ(vm_->ErrorMessage(), "The preview could not be built: The preview did not open: DecodingError bad");

  ASSERT_TRUE(vm_->NewEditProject("Other"));
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
}

TEST_F(EditTimelineTest, TheViewFitsZoomsAndScrollsAndIgnoresBadNumbers) {
  ShowVideoTab();
  // An empty timeline still fits 10 s. The 100 s clip added below gives 110 s, which leaves some
  // room after its end.
  EXPECT_EQ(vm_->EditFitLength(), TimelineSeconds(10));
  const std::string clip = Media("long.mp4");
  editEngine_->Probes[clip] = FakeEditEngine::Video(100);
  Add({clip}, true);
  EXPECT_EQ(vm_->EditFitLength(), TimelineSeconds(110));
  EXPECT_FALSE(vm_->CanFitEdit());
  EXPECT_EQ(vm_->ClampEditStart(TimelineSeconds(-5), TimelineSeconds(110)), TimeSpan::zero());
  // An 11 s view can begin no later than 90 s here: it then ends at 101 s, 1 s past the clip.
  EXPECT_EQ(vm_->ClampEditStart(TimelineSeconds(95), TimelineSeconds(11)), TimelineSeconds(90));
  // Zooming by 1.25 shortens the view from 110 s to 88 s. The pointer is at x = 0, so the start
  // keeps its place.
  vm_->ZoomEditTimeline(1.25, 0, 1000);
  EXPECT_EQ(vm_->EditTimelineShown().Start, TimeSpan::zero());
  EXPECT_EQ(vm_->EditTimelineShown().Length, TimelineSeconds(88));
  EXPECT_TRUE(vm_->CanFitEdit());
  const EditTimeRange zoomed = vm_->EditTimelineShown();
  const double notFinite[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  // Each number is tried in each position, and none may change the range; a single NaN stored
  // there would spoil later calculations.
  for (const double value : notFinite) {
    vm_->ZoomEditTimeline(value, 10, 1000);
    vm_->ZoomEditTimeline(2, value, 1000);
    vm_->ZoomEditTimeline(2, 10, value);
    vm_->ScrollEditTimeline(value, 1000);
    vm_->ScrollEditTimeline(10, value);
    EXPECT_EQ(vm_->EditXToTime(10, value), TimeSpan::zero());
    EXPECT_EQ(vm_->EditTimelineShown(), zoomed) << value;
  }
  // A width of zero or less cannot map pixels to time, so these calls are ignored too.
  vm_->ZoomEditTimeline(2, 10, 0);
  vm_->ScrollEditTimeline(10, -1);
  EXPECT_EQ(vm_->EditTimelineShown(), zoomed);
  // Huge numbers saturate.
  for (const double value : {1e300, -1e300}) {
    // No result is compared here; the calls only have to come through. Converting a double as
    // large as 1e300 directly to a 64-bit integer is undefined in C++.
    vm_->ZoomEditTimeline(value, 10, 1000);
    vm_->ZoomEditTimeline(2, value, 1000);
    vm_->ScrollEditTimeline(value, 1000);
    (void)vm_->EditXToTime(value, 1000);
    (void)vm_->EditTimeToX(TimeSpan(std::numeric_limits<std::int64_t>::min()), 1e300);
  }
  vm_->FitEditTimeline();
  EXPECT_FALSE(vm_->CanFitEdit());
  // The same zoom after a fit gives the same range as before, so the huge numbers left nothing
  // behind.
  vm_->ZoomEditTimeline(1.25, 0, 1000);
  EXPECT_EQ(vm_->EditTimelineShown(), zoomed);
  vm_->ScrollEditTimeline(-1000, 1000);
  EXPECT_EQ(vm_->EditTimelineShown().Start, TimeSpan::zero());
  // Half of the width is half of the 88 s shown, counted from a start of zero.
  EXPECT_EQ(vm_->EditXToTime(500, 1000), TimelineSeconds(44));
  // Tenths are cut, not rounded: 75.36 s reads 1:15.3, next to the full length of 100 s.
  vm_->SeekEditPreview(TimelineSeconds(75.36));
  EXPECT_EQ(vm_->EditTimeText(), "1:15.3 / 1:40.0");
}

}  // namespace
}  // namespace pelmorant
