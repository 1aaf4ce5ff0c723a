// The video editor's timeline rows, the selection they show and the toolbar's enabling
// properties.
#include <algorithm>
#include <filesystem>

#include "model/core/Rounding.h"
#include "model/edit/Timeline.h"
#include "model/edit/TimelineCutting.h"
#include "model/edit/TimelineLinks.h"
#include "viewmodels/main/MainViewModel.h"

namespace pelmorant {
namespace {

// Halves go to the even neighbour: a volume of 0.125 is 12.5% and shows as 12, while 0.375 is
// 37.5% and shows as 38.
std::int32_t VolumePercent(const Segment& segment) { return RoundHalfEvenToInt(Timeline::VolumeOf(segment) * 100.0); }

}  // namespace

TimeSpan MainViewModel::EditLength() const {
  const std::optional<Project> open = OpenProject();
  return open ? Timeline::Length(*open) : TimeSpan::zero();
}

bool MainViewModel::EditShowsPreview() const {
  const std::optional<Project> open = OpenProject();
  return open && !Timeline::Items(open->Segments).empty();
}

TimeSpan MainViewModel::EditPlayhead() const { return edit_.Playhead; }

// True if the playhead lies strictly inside a segment on any track, selected or not. For a segment
// from 2 s to 5 s, 3 s can be split, but 2 s and 5 s cannot, as one part would be empty.
bool MainViewModel::CanSplitEdit() const {
  const std::optional<Project> open = OpenProject();
  if (!open) return false;
  const auto segments = Timeline::Items(open->Segments);
  return std::any_of(segments.begin(), segments.end(), [this](const Segment& segment) {
    return segment.Start < edit_.Playhead && edit_.Playhead < segment.End();
  });
}

bool MainViewModel::CanJoinEdit() const { return SelectionAllows(Timeline::Join); }
bool MainViewModel::CanDeleteEdit() const { return SelectionAllows(Timeline::Delete); }
bool MainViewModel::CanLinkEdit() const { return SelectionAllows(Timeline::Link); }
bool MainViewModel::CanUnlinkEdit() const { return SelectionAllows(Timeline::Unlink); }

// Tries the real edit on a copy of the open project and keeps only whether it succeeded, so a
// button follows the same rules as its command. The edit is run again each time the property is
// read.
bool MainViewModel::SelectionAllows(Result<Project> (*edit)(const Project&, std::span<const std::string>)) const {
  const std::optional<Project> open = OpenProject();
  return open && edit(*open, edit_.Selection).Ok();
}

// The order is that of the project's segments, not the order of selection, and EditSegmentVolume
// relies on it for its first entry.
std::vector<Segment> MainViewModel::SelectedEditSounds() const {
  std::vector<Segment> sounds;
  const std::optional<Project> open = OpenProject();
  if (!open) return sounds;
  for (const Segment& segment : Timeline::Items(open->Segments)) {
    // Track needs its namespace here because the view model has a method of the same name.
    const pelmorant::Track* track = Timeline::FindTrack(*open, segment.TrackId);
    if (track && track->Kind == TrackKind::Audio && IsEditSelected(segment.Id)) sounds.push_back(segment);
  }
  return sounds;
}

// With several sounds selected, the first one speaks for all of them, even if their volumes
// differ.
std::optional<std::int32_t> MainViewModel::EditSegmentVolume() const {
  const std::vector<Segment> sounds = SelectedEditSounds();
  if (sounds.empty()) return std::nullopt;
  return VolumePercent(sounds.front());
}

// Gives an overlay only when exactly one upper segment is selected. Other selected segments do not
// count against it, so an overlay picked together with a sound still shows.
std::shared_ptr<EditOverlayItem> MainViewModel::EditSelectedOverlay() const {
  const std::optional<Project> open = OpenProject();
  if (!open) return nullptr;
  // Points into the local copy of the project, so it is valid only within this method; the item
  // returned below takes its own values.
  const Segment* upper = nullptr;
  for (const Segment& segment : Timeline::Items(open->Segments)) {
    if (!IsEditSelected(segment.Id) || !Timeline::IsUpper(*open, segment)) continue;
    // A second upper segment makes the choice ambiguous, so none is offered.
    if (upper) return nullptr;
    upper = &segment;
  }
  if (!upper) return nullptr;
  return std::make_shared<EditOverlayItem>(EditOverlayItem{.SegmentId = upper->Id,
                                                           .Place = Timeline::PlaceOf(*open, *upper),
                                                           .OpacityPercent = RoundHalfEven(upper->Opacity * 100.0),
                                                           .Frame = Timeline::FrameSize(*open)});
}

const std::shared_ptr<MainViewModel::EditTrackList>& MainViewModel::EditTracks() const { return edit_.TrackItems; }

Event<>& MainViewModel::EditSelectedSegmentsChanged() { return edit_.SelectionChanged; }

bool MainViewModel::IsEditSelected(std::string_view segmentId) const {
  return std::find(edit_.Selection.begin(), edit_.Selection.end(), segmentId) != edit_.Selection.end();
}

// Brings all that depends on the timeline up to date after a change: selection, rows, blur,
// preview, toolbar and export estimate. The order matters, as the later steps read what the
// earlier ones have set.
void MainViewModel::RefreshEditTimeline() {
  CheckThread("RefreshEditTimeline");
  const std::optional<Project> open = OpenProject();
  // Deleting, undoing or switching projects can leave ids of segments that no longer exist. They
  // go first, because the rows below ask IsEditSelected and the toolbar tries its edits with this
  // selection.
  std::erase_if(edit_.Selection, [&open](const std::string& id) { return !open || !Timeline::FindSegment(*open, id); });
  std::vector<std::shared_ptr<EditTrackItem>> rows;
  if (open) {
    const std::vector<pelmorant::Track> videos = Timeline::TracksOf(*open, TrackKind::Video);
    const std::vector<pelmorant::Track> audios = Timeline::TracksOf(*open, TrackKind::Audio);
    const auto rowOf = [&](const pelmorant::Track& track, std::string name) {
      std::vector<EditSegmentItem> segments;
      for (const Segment& segment : Timeline::SegmentsOn(*open, track.Id)) {
        const Footage* footage = Timeline::FindFootage(*open, segment.FootageId);
        // Stays empty for sounds and for footage whose picture is not in the cache yet.
        BindBytes thumbnail;
        if (footage && track.Kind == TrackKind::Video) {
          if (const auto cached = edit_.Thumbnails.find(footage->Path); cached != edit_.Thumbnails.end()) {
            thumbnail = cached->second;
          }
        }
        segments.push_back(
            EditSegmentItem{.Id = segment.Id,
                            .FootageId = segment.FootageId,
                            .TrackName = name,
                            .Name = footage ? std::filesystem::path(footage->Path).filename().string() : "",
                            .Start = segment.Start,
                            .Length = segment.Length,
                            .IsLinked = Timeline::LinkOf(*open, segment.Id).has_value(),
                            .IsSelected = IsEditSelected(segment.Id),
                            .Thumbnail = std::move(thumbnail),
                            .IsSilence = segment.Silence});
      }
      auto row = std::make_shared<EditTrackItem>(EditTrackItem{
          .Id = track.Id,
          .Kind = track.Kind,
          .Name = std::move(name),
          .Segments = std::make_shared<const std::vector<EditSegmentItem>>(std::move(segments)),
          .Muted = track.Muted});
      // Unchanged segments keep their list, so that the row counts as unchanged.
      for (const auto& old : edit_.TrackItems->Items()) {
        if (old->Id == row->Id && *old->Segments == *row->Segments) row->Segments = old->Segments;
      }
      rows.push_back(std::move(row));
    };
    // Video rows run from the highest number down and audio rows from 1 up: two tracks of each
    // give Video 2, Video 1, Audio 1, Audio 2. The loop stops at 1 because an unsigned counter
    // cannot go below 0.
    for (std::size_t number = videos.size(); number > 0; --number) {
      rowOf(videos[number - 1], "Video " + std::to_string(number));
    }
    for (std::size_t number = 1; number <= audios.size(); ++number) {
      rowOf(audios[number - 1], "Audio " + std::to_string(number));
    }
  }
  edit_.TrackItems->Assign(std::move(rows), &EditTrackItem::Id);
  Notify({"EditLength", "EditShowsPreview"});
  // Raised after the new rows are in place, so a listener that reads them sees the same selection.
  edit_.SelectionChanged.Raise();
  Notify({"EditSegmentVolume", "CanExportEdit", "EditSelectedOverlay", "EditHasSilences", "EditSilenceButtonText"});
  RefreshEditBlur();
  // May move the playhead, on which CanSplitEdit depends, so the toolbar is notified only
  // afterwards.
  RefreshEditPreview();
  NotifyEditToolbar();
  NotifyEditExportEstimate();
}

// These properties are worked out when read and stored nowhere, so the view learns of a change
// only through this call. It is due after a change of the playhead as well as of the selection or
// timeline.
void MainViewModel::NotifyEditToolbar() {
  Notify({"CanSplitEdit", "CanJoinEdit", "CanDeleteEdit", "CanLinkEdit", "CanUnlinkEdit", "CanFitEdit",
          "CanRunEditSilences"});
}

}  // namespace pelmorant
