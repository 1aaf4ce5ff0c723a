/*
 * Checks the playhead, the visible time range and playback against a fake engine. User actions
 * move the playhead at once, while seeks and loads run on in the engine; playback reports that
 * arrive meanwhile must not overwrite it. The Hold switches keep a seek or load open for that.
 * Other tests push zoom, scroll and nudge to extreme values, where results must stay within the
 * edit.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "viewmodels/edit/EditTimelineTestKit.h"

namespace pelmorant {
namespace {

using namespace testing;

// Times are in ticks of 100 ns: the playhead after one nudge on from 1.02 s, then after one back,
// and the length in view at the deepest zoom.
struct FrameRateCase {
  std::int32_t FramesPerSecond;
  std::int64_t ForwardTicks;
  std::int64_t BackTicks;
  std::int64_t ShortestZoomTicks;
};

class EditFrameRateTest : public EditTimelineTest, public ::testing::WithParamInterface<FrameRateCase> {};

// From 1.02 s one frame on lands on the next whole frame and one back on the frame before it.
TEST_P(EditFrameRateTest, TheNudgeAndTheDeepestZoomCountInFramesOfTheRecordingRate) {
  const FrameRateCase& test = GetParam();
  ShowVideoTab(test.FramesPerSecond);
  PlaceTwoClips();
  vm_->SeekEditPreview(TimelineSeconds(1.02));
  vm_->NudgeEditPlayhead(1, false);
  EXPECT_EQ(vm_->EditPlayhead().count(), test.ForwardTicks);
  vm_->NudgeEditPlayhead(-1, false);
  EXPECT_EQ(vm_->EditPlayhead().count(), test.BackTicks);
  vm_->NudgeEditPlayhead(0, false);
  EXPECT_EQ(vm_->EditPlayhead().count(), test.BackTicks);
  // An absurdly large factor lands on the deepest zoom, whatever the view showed before.
  vm_->ZoomEditTimeline(1e300, 0, 1000);
  EXPECT_EQ(vm_->EditTimelineShown().Length.count(), test.ShortestZoomTicks);
  // Far past the end the nudge stops at the end, and the view follows the playhead.
  vm_->NudgeEditPlayhead(std::numeric_limits<int>::max(), false);
  EXPECT_EQ(vm_->EditPlayhead(), vm_->EditLength());
  const EditTimeRange shown = vm_->EditTimelineShown();
  EXPECT_LE(shown.Start, vm_->EditLength());
  EXPECT_GE(shown.Start + shown.Length, vm_->EditLength());
  // The lowest int has no positive counterpart, so this also covers a step count that cannot be
  // negated.
  vm_->NudgeEditPlayhead(std::numeric_limits<int>::min(), true);
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
}

// At 30 frames a second, 1.02 s is frame 30.6, so on is frame 31 (10'333'333) and back is frame
// 30. At 60 it is 61.2, so on is 62, the same time, and back is 61 (10'166'667). The shortest view
// is ten frames: 10 / 30 s or 10 / 60 s.
INSTANTIATE_TEST_SUITE_P(Rates, EditFrameRateTest,
                         ::testing::Values(FrameRateCase{30, 10'333'333, 10'000'000, 3'333'333},
                                FrameRateCase{60, 10'333'333, 10'166'667, 1'666'667}));

TEST_F(EditTimelineTest, PlaybackReportsWaitWhileASeekOrALoadRuns) {
  TwoPlacedClips();
  Run(vm_->PendingWork());
  vm_->ToggleEditPlayback();
  ASSERT_TRUE(vm_->EditPlaying());
  editEngine_->HoldSeeks = true;
  vm_->SeekEditPreview(TimelineSeconds(3));
  ui_->RunUntil([&] { return editEngine_->HeldSeeks() == 1; });
  // This report is older news than the seek to 3 s. Taking it would pull the playhead to 7 s and
  // stop playback, so it is dropped, not kept for later: the playhead is still at 3 s after the
  // seek ends.
  editEngine_->RaisePlayback(TimelineSeconds(7), false);
  ui_->RunPending();
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(3));
  EXPECT_TRUE(vm_->EditPlaying());
  editEngine_->FinishSeek();
  Run(vm_->PendingWork());

  editEngine_->HoldSeeks = false;
  editEngine_->HoldLoads = true;
  ASSERT_TRUE(vm_->PlaceEditFootage(*FootageRow(first_)));
  ui_->RunUntil([&] { return editEngine_->HeldLoads() == 1; });
  vm_->ToggleEditPlayback();
  editEngine_->RaisePlayback(TimelineSeconds(7), true);
  ui_->RunPending();
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(3));
  editEngine_->FinishLoad();
  Run(vm_->PendingWork());
  // The same report as during the load now counts, because nothing is running in the engine any
  // more.
  editEngine_->RaisePlayback(TimelineSeconds(7), true);
  ui_->RunPending();
  EXPECT_EQ(vm_->EditPlayhead(), TimelineSeconds(7));
}

// Play pressed while the preview is built again after an edit: the built preview starts paused,
// so it is told to play once it stands at the playhead.
TEST_F(EditTimelineTest, PlayPressedWhileThePreviewIsBuiltPlaysOnceItIsBuilt) {
  TwoPlacedClips();
  Run(vm_->PendingWork());
  vm_->SeekEditPreview(TimelineSeconds(2));
  Run(vm_->PendingWork());
  editEngine_->HoldLoads = true;
  ASSERT_TRUE(vm_->PlaceEditFootage(*FootageRow(first_)));
  ui_->RunUntil([&] { return editEngine_->HeldLoads() == 1; });
  vm_->ToggleEditPlayback();
  ASSERT_TRUE(vm_->EditPlaying());
  // From here the list holds just what follows the load. Seek has to come before Play, or the
  // rebuilt preview would start from the wrong place.
  editEngine_->Calls.clear();
  editEngine_->FinishLoad();
  Run(vm_->PendingWork());
  EXPECT_EQ(editEngine_->Calls, (std::vector<std::string>{"Seek " + std::to_string(TimelineSeconds(2).count()), "Play"}));
  EXPECT_TRUE(vm_->EditPlaying());
}

// Playhead and zoom are not remembered per project: both a new project and a return to an earlier
// one start at zero with the whole edit in view.
TEST_F(EditTimelineTest, AnotherProjectStartsAtZeroWithTheWholeEditInView) {
  TwoPlacedClips();
  const std::string first = vm_->OpenProject()->Id;
  vm_->ZoomEditTimeline(4, 500, 1000);
  vm_->SeekEditPreview(TimelineSeconds(12));
  ASSERT_TRUE(vm_->CanFitEdit());
  ASSERT_TRUE(vm_->NewEditProject("Other"));
  PlaceTwoClips();
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
  EXPECT_EQ(vm_->EditTimelineShown(), (EditTimeRange{TimeSpan::zero(), vm_->EditFitLength()}));
  EXPECT_FALSE(vm_->CanFitEdit());
  vm_->ZoomEditTimeline(4, 500, 1000);
  vm_->OpenEditProjectById(first);
  EXPECT_EQ(vm_->EditPlayhead(), TimeSpan::zero());
  EXPECT_EQ(vm_->EditTimelineShown(), (EditTimeRange{TimeSpan::zero(), vm_->EditFitLength()}));
}

// The fit length of edits of several lengths, up to the longest time a segment may reach, and
// the view's arithmetic at that length.
TEST_F(EditTimelineTest, TheFitLengthShowsTheWholeEditWithATenthToSpare) {
  struct Case {
    std::string Name;
    TimeSpan Length;
    TimeSpan Fit;
  };
  const TimeSpan longest = TimeSpan::max();
  // Fit is the length plus a tenth, but at least 10 s: 9 s would give 9.9 s and becomes 10 s, 100
  // s gives 110 s. The longest time has no room for a tenth, so it stays as it is instead of
  // overflowing.
  const std::vector<Case> cases = {{"empty", TimeSpan::zero(), TimelineSeconds(10)},
                                   {"9 s", TimelineSeconds(9), TimelineSeconds(10)},
                                   {"100 s", TimelineSeconds(100), TimelineSeconds(110)},
                                   {"longest", longest, longest}};
  const std::vector<Track> tracks = {{"v", TrackKind::Video, false}};
  std::vector<std::string> ids;
  for (const Case& test : cases) {
    if (test.Length == TimeSpan::zero()) {
      ids.push_back(SavedProject(test.Name).Id);
      continue;
    }
    const Footage footage{.Id = "f", .Path = Media("clip.mp4"), .Length = test.Length, .Width = 1920, .Height = 1080};
    const Segment segment{.Id = "s", .FootageId = "f", .TrackId = "v", .Length = test.Length};
    ids.push_back(SavedProject(test.Name, {footage}, tracks, {segment}).Id);
  }
  Initialize(ids.front());
  vm_->SetEditShown(true);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    vm_->OpenEditProjectById(ids[i]);
    ASSERT_EQ(vm_->EditLength(), cases[i].Length);
    EXPECT_EQ(vm_->EditFitLength(), cases[i].Fit);
    EXPECT_EQ(vm_->EditTimelineShown(), (EditTimeRange{TimeSpan::zero(), cases[i].Fit}));
    // The whole edit is in view already, so zooming out may not show more than the fit length.
    vm_->ZoomEditTimeline(0.5, 1000, 1000);
    vm_->ZoomEditTimeline(1.25, 1e300, 1000);
    vm_->ScrollEditTimeline(1e300, 1000);
    vm_->ScrollEditTimeline(-1e300, 1000);
    // Puts the playhead at the end, so the nudges after it would overflow at the longest length
    // unless they are limited before adding.
    vm_->SeekEditPreview(longest);
    vm_->NudgeEditPlayhead(1, false);
    vm_->NudgeEditPlayhead(std::numeric_limits<int>::max(), true);
    EXPECT_EQ(vm_->EditPlayhead(), cases[i].Length);
    EXPECT_EQ(vm_->EditXToTime(1e300, 1000), cases[i].Length);
    EXPECT_EQ(vm_->EditXToTime(-1e300, 1000), TimeSpan::zero());
    (void)vm_->EditTimeToX(longest, 1000);
    (void)vm_->EditTimeToX(TimeSpan::min(), 1000);
    const EditTimeRange shown = vm_->EditTimelineShown();
    EXPECT_GE(shown.Start, TimeSpan::zero());
    EXPECT_GT(shown.Length, TimeSpan::zero());
    EXPECT_LE(shown.Length, cases[i].Fit);
  }
}

}  // namespace
}  // namespace pelmorant
