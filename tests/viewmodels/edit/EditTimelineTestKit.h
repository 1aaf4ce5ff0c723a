#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/edit/SeekPlan.h"
#include "viewmodels/edit/EditBlockTestKit.h"

namespace pelmorant::testing {

inline constexpr std::int64_t kTimelineSecond = kTicksPerSecond;

inline TimeSpan TimelineSeconds(double seconds) { return TimeSpan(std::llround(seconds * double(kTimelineSecond))); }

// The Video tab with its timeline: rows, undo stacks and the engine calls of the preview.
class EditTimelineTest : public EditBlockTest {
 protected:
  // The Video tab with two 10 s clips with sound placed one after the other (each picture linked
  // to its sound).
  void TwoPlacedClips() {
    ShowVideoTab();
    PlaceTwoClips();
  }
  // The Video tab with the recordings folder chosen, the two clips placed.
  void ReadyToExport() {
    std::filesystem::create_directories(recordings_);
    AppPreferences preferences;
    preferences.ScreenRecording = ScreenRecordingSettings{.Folder = recordings_.string()};
    ASSERT_TRUE(preferences.Save(folder_.Path()).Ok());
    Run(vm_->InitializeAsync());
    vm_->SetEditShown(true);
    ASSERT_TRUE(vm_->OpenProject());
    PlaceTwoClips();
  }
  // The same in the open project.
  void PlaceTwoClips() {
    first_ = Media("first.mp4");
    second_ = Media("second.mp4");
    Add({first_, second_}, true);
    ASSERT_EQ(SegmentCount(), 4u);
  }
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (const auto& row : vm_->EditTracks()->Items()) names.push_back(row->Name);
    return names;
  }
  // The segment rows of the row named `name`.
  std::vector<EditSegmentItem> SegmentsOf(const std::string& name) const {
    for (const auto& row : vm_->EditTracks()->Items()) {
      if (row->Name == name) return *row->Segments;
    }
    return {};
  }
  const EditStepHistory::Stacks& Stacks() { return vm_->EditHistoryOf(vm_->OpenProject()->Id); }
  std::size_t Plays() const { return std::count(editEngine_->Calls.begin(), editEngine_->Calls.end(), "Play"); }
  // The seeks and plays into a time that the engine was asked for, in order.
  std::vector<std::string> SeekCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : editEngine_->Calls) {
      if (call.starts_with("Seek ") || call.starts_with("PlayInto ")) calls.push_back(call);
    }
    return calls;
  }
  std::vector<std::string> PlanCalls(TimeSpan target) const {
    std::vector<std::string> calls;
    const SeekPlan plan = vm_->EditSeeksFor(target);
    for (const TimeSpan seek : Timeline::Items(plan.Seeks)) calls.push_back("Seek " + std::to_string(seek.count()));
    if (plan.PlayInto) calls.push_back("PlayInto " + std::to_string(target.count()));
    return calls;
  }

  std::string first_, second_;
  std::filesystem::path recordings_ = folder_ / "recordings";
};

}  // namespace pelmorant::testing
