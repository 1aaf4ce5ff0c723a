/*
 * Adds, removes and mutes tracks and sets the volume of sound segments. Each function checks its
 * input, edits copied lists and returns a changed copy of the project, or a refusal that leaves
 * nothing half done. A track's position in the list matters, so new tracks are inserted beside
 * their own kind.
 */
#include "model/edit/TimelineTracks.h"

#include "model/edit/ProjectFiles.h"
#include "model/edit/TimelineEditing.h"
#include "model/edit/TimelineLinks.h"

namespace pelmorant::Timeline {

using TimelineEditing::Contains;
using TimelineEditing::CopyOf;
using TimelineEditing::NewList;
using TimelineEditing::Refused;

Result<Project> AddTrack(const Project& project, TrackKind kind) {
  std::vector<Track> tracks = CopyOf(project.Tracks);
  // This is the position used when no track of the kind exists; the loop then moves it behind the
  // last one found. With two video tracks followed by an audio track, a new video track gets index
  // 2.
  auto place = kind == TrackKind::Video ? tracks.begin() : tracks.end();
  for (auto it = tracks.begin(); it != tracks.end(); ++it) {
    if (it->Kind == kind) place = it + 1;
  }
  tracks.insert(place, Track{ProjectFiles::NewId(), kind, false});
  Project changed = project;
  changed.Tracks = NewList(std::move(tracks));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> RemoveTrack(const Project& project, std::string_view trackId) {
  if (!FindTrack(project, trackId)) return Refused("That Track is not in this Project.");
  std::vector<std::string> onTrack;
  for (const Segment& segment : Items(project.Segments)) {
    if (segment.TrackId == trackId) onTrack.push_back(segment.Id);
  }
  // Segments on the track go along with it, so none is left pointing at a track that no longer
  // exists.
  Project changed = WithoutSegments(project, onTrack);
  std::vector<Track> tracks;
  for (const Track& track : Items(project.Tracks)) {
    if (track.Id != trackId) tracks.push_back(track);
  }
  changed.Tracks = NewList(std::move(tracks));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> Mute(const Project& project, std::string_view trackId, bool muted) {
  if (!FindTrack(project, trackId)) return Refused("That Track is not in this Project.");
  std::vector<Track> tracks = CopyOf(project.Tracks);
  for (Track& track : tracks) {
    if (track.Id == trackId) track.Muted = muted;
  }
  Project changed = project;
  changed.Tracks = NewList(std::move(tracks));
  return Result<Project>::Success(std::move(changed));
}

Result<Project> SetVolume(const Project& project, std::span<const std::string> selectedIds, double volume) {
  // Written as a negated range so that a NaN, for which both comparisons are false, is refused
  // too.
  if (!(volume >= 0.0 && volume <= 2.0)) return Refused("Volume goes from 0 to 200%.");
  std::vector<Segment> segments = CopyOf(project.Segments);
  bool any = false;
  for (Segment& segment : segments) {
    const Track* track = FindTrack(project, segment.TrackId);
    // Selected segments on other tracks are passed over without complaint; the refusal comes only
    // when no selected segment lies on an audio track.
    if (Contains(selectedIds, segment.Id) && track && track->Kind == TrackKind::Audio) {
      segment.Volume = volume;
      any = true;
    }
  }
  if (!any) return Refused("Select a Segment with sound first.");
  return Result<Project>::Success(TimelineEditing::WithSegmentList(project, std::move(segments)));
}

}  // namespace pelmorant::Timeline
